// No OS code: what the bridge asks of the window it lives in.
#pragma once

#include "shell/file_dialogs.h"

namespace korvane::shell {

// Implemented by each native window. BridgeHost calls these on the thread that delivered the
// page's message; an implementation whose toolkit needs its own thread marshals the call there.
struct WindowControls {
    virtual ~WindowControls() = default;
    virtual void minimize() = 0;
    virtual void toggle_maximize() = 0;
    // Closing the one window ends the application.
    virtual void close() = 0;
    // Moves the window with the pointer that is down now (the title bar's drag region).
    virtual void start_drag() = 0;
    // Ends the event loop, as closing does; used after a restart has started the new instance.
    virtual void quit() = 0;
    // The window's file dialogs; none where the window has no dialogs of its own.
    virtual FileDialogs* file_dialogs() { return nullptr; }
};

}  // namespace korvane::shell
