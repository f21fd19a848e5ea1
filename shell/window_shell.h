// No OS code: the native window of this host (WebKitGTK on Linux, WebView2 on Windows).
#pragma once

#include <string>

#include "core/bridge/dispatcher.h"
#include "shell/event_relay.h"

namespace korvane::shell {

struct WindowRun {
    enum class Outcome {
        Closed,       // the window ran and the application ended; exit_code is the process's
        Unavailable,  // no window can be opened here (no display); nothing was shown. The
                      // simulated host then falls back to serve mode.
        Failed,       // the shell failed to start or its loop ended with an error: fatal
    };
    Outcome outcome = Outcome::Unavailable;
    int exit_code = 0;
    std::string error;  // why, for Unavailable and Failed
};

// Called once on the main thread before any core thread starts, when the window is to open: what
// the window's toolkit reads from the process environment is set here, while nothing else can be
// reading the environment at the same time.
void prepare_native_window();

// Creates the window "main" on the embedded page and runs its event loop on the calling (main)
// thread until the application exits. The window routes page messages through a BridgeHost
// over `dispatcher` and attaches itself to `events` for the loop's lifetime.
WindowRun run_native_window(bridge::Dispatcher& dispatcher, EventRelay& events);

}  // namespace korvane::shell
