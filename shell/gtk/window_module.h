// Linux only, no GTK: the one entry point of the GTK window's module, korvane-window-gtk.so. The
// program loads the module only to open its window (shell/gtk/loader), so that serve mode, the
// command line and the tools never map WebKitGTK. The module is built with the program and uses
// the program's own core: its core symbols stay undefined and bind to the executable's on load.
#pragma once

#include <string_view>

#include "core/bridge/dispatcher.h"
#include "shell/event_relay.h"
#include "shell/window_shell.h"

namespace korvane::shell::gtk {

// The module's file name (shell/gtk/CMakeLists.txt builds it under this name beside `korvane`).
inline constexpr char kWindowModuleFile[] = "korvane-window-gtk.so";
// The entry point's unmangled name, for dlsym.
inline constexpr char kWindowModuleEntry[] = "korvane_window_gtk_run";
// Why the window did not open when GTK finds no display.
inline constexpr std::string_view kNoDisplay = "no display is available for the window";

}  // namespace korvane::shell::gtk

// run_native_window's work: initialises GTK, shows the window and runs its loop until the
// application ends. The result is written to `run` (a C entry point returns no C++ type).
extern "C" void korvane_window_gtk_run(korvane::bridge::Dispatcher& dispatcher, korvane::shell::EventRelay& events,
                                       korvane::shell::WindowRun& run);
