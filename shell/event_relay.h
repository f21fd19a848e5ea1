// No OS code: the core's event sink, handed to whichever transport shows the page.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/bridge/event_sink.h"

namespace korvane::shell {

// The core is built before the window or the server exists, so its events go to this relay,
// which turns each into its wire text and hands it to the attached transport. Events sent while
// nothing is attached are dropped: there is no page to show them.
//
// `deliver` is called with the relay's lock held, one event at a time in the order emit was
// called, so a transport sees the events in order. It must not block (queue the text, post it
// to the UI thread) and must not call back into the relay.
class EventRelay : public bridge::EventSink {
public:
    using Deliver = std::function<void(std::string message_text)>;

    void emit(std::string_view event, const Json& payload) override;

    void attach(Deliver deliver);
    // After detach returns, `deliver` is never called again.
    void detach();

private:
    std::mutex mutex_;
    Deliver deliver_;
};

}  // namespace korvane::shell
