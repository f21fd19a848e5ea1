// No OS code: the wire text of an event sent to the page.
#pragma once

#include <string>
#include <string_view>

#include "core/bridge/json.h"

namespace korvane::shell {

// {"event": "<name>", "payload": <json>}, on one line; invalid UTF-8 is replaced, never thrown.
std::string event_message_text(std::string_view event, const Json& payload);

}  // namespace korvane::shell
