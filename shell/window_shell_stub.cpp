// No OS code: stand-in for the native windows until they are part of the build. Delete this file
// when shell/gtk and shell/webview2 provide run_native_window.
#include "shell/window_shell.h"

namespace korvane::shell {

WindowRun run_native_window(bridge::Dispatcher&, EventRelay&) {
    return {WindowRun::Outcome::Unavailable, 0, "the application window is not part of this build yet"};
}

}  // namespace korvane::shell
