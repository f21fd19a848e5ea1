// No OS code: the wire text of an event sent to the page.
#include "shell/event_message.h"

namespace korvane::shell {

std::string event_message_text(std::string_view event, const Json& payload) {
    return Json{{"event", event}, {"payload", payload}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace korvane::shell
