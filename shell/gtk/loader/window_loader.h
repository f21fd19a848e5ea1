// Linux only, no GTK: the program's side of the GTK window, which lives in a module of its own
// (shell/gtk/window_module.h) loaded only when the window opens.
#pragma once

#include <filesystem>

#include "core/bridge/dispatcher.h"
#include "shell/event_relay.h"
#include "shell/window_shell.h"

namespace korvane::shell::gtk {

// Whether GTK could find a display: DISPLAY, WAYLAND_DISPLAY, GDK_BACKEND or BROADWAY_DISPLAY is
// set, or a Wayland compositor listens on its default socket. run_native_window loads the module
// only then; otherwise it answers Unavailable with kNoDisplay, as the module would.
bool display_may_exist();

// korvane-window-gtk.so in the running program's folder (/proc/self/exe's); empty when that
// folder cannot be read.
std::filesystem::path window_module_path();

// Loads the module at `module` (a full path) and runs its window as run_native_window does. A
// module that is missing, does not load (a library or a symbol of the program's that it needs is missing) or has
// no entry point answers Unavailable with the dynamic loader's reason; nothing was shown. A loaded
// module stays loaded: WebKitGTK's threads outlive the window.
WindowRun run_window_module(const std::filesystem::path& module, bridge::Dispatcher& dispatcher, EventRelay& events);

}  // namespace korvane::shell::gtk
