// No OS code: what start-up builds after the Windows build check and before the window: the
// shared LiveState and the command dispatcher wired to the transport's event sink.
#pragma once

#include "core/app/live_state.h"
#include "core/bridge/dispatcher.h"

namespace korvane::app {

class CoreServices {
public:
    explicit CoreServices(bridge::EventSink& events) : dispatcher_(bridge::Context{events, state_}) {}
    CoreServices(const CoreServices&) = delete;
    CoreServices& operator=(const CoreServices&) = delete;

    LiveState& state() { return state_; }
    bridge::Dispatcher& dispatcher() { return dispatcher_; }

private:
    LiveState state_;
    bridge::Dispatcher dispatcher_;
};

}  // namespace korvane::app
