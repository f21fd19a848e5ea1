// Linux only (WebKitGTK): "Export selection" / "Import selection" through the window's own file
// dialogs, answered the way a user would answer them (a folder or file chosen, then accepted).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "shell/gtk/app_window.h"

namespace korvane::window_smoke {

using Check = std::function<void(const std::string& name, bool ok, const std::string& detail)>;
using Snapshot = std::function<void(const std::filesystem::path& picture, const std::string& what)>;

// Needs the Optimiser screen open. Files go to `folder`; pictures of the dialogs beside `picture`.
void check_selection_dialogs(shell::gtk::AppWindow& window, const std::filesystem::path& folder,
                             const std::filesystem::path& picture, const Check& check, const Snapshot& snapshot);

}  // namespace korvane::window_smoke
