// Linux only (WebKitGTK): hostile input against the real window: messages the bridge must refuse,
// and script the page's policy must block.
#pragma once

#include <functional>
#include <string>

#include "shell/gtk/app_window.h"

namespace korvane::window_smoke {

using HostileCheck = std::function<void(const std::string& name, bool ok, const std::string& detail)>;

// Needs the page loaded. Sends hostile messages through the page's message handler.
void check_hostile_messages(shell::gtk::AppWindow& window, const HostileCheck& check);

// Needs the page loaded. Tries every way of running script the page's policy forbids.
void check_script_policy(shell::gtk::AppWindow& window, const HostileCheck& check);

}  // namespace korvane::window_smoke
