// No OS code: the core's event sink, handed to whichever transport shows the page.
#include "shell/event_relay.h"

#include "shell/event_message.h"

namespace korvane::shell {

void EventRelay::emit(std::string_view event, const Json& payload) {
    std::string text = event_message_text(event, payload);
    std::lock_guard lock(mutex_);
    if (deliver_) deliver_(std::move(text));
}

void EventRelay::attach(Deliver deliver) {
    std::lock_guard lock(mutex_);
    deliver_ = std::move(deliver);
}

void EventRelay::detach() {
    std::lock_guard lock(mutex_);
    deliver_ = nullptr;
}

}  // namespace korvane::shell
