// Linux only (WebKitGTK): the message handler's origin check, on a web view without the window's
// navigation policy, so that a page of another origin really loads and really posts.
#pragma once

#include <functional>
#include <string>

#include "core/bridge/dispatcher.h"

namespace korvane::window_smoke {

using OriginCheck = std::function<void(const std::string& name, bool ok, const std::string& detail)>;

// Loads the same page on a foreign origin and on the Korvane page's origin in a bare web view
// whose handler is the window's ScriptBridge; only the second may run a command.
void check_foreign_origin(bridge::Dispatcher& dispatcher, const OriginCheck& check);

}  // namespace korvane::window_smoke
