// Windows only: the native window of a build made without the WebView2 SDK.
#include "platform/message_box.h"
#include "shell/window_shell.h"

namespace korvane::shell {

void prepare_native_window() {}

WindowRun run_native_window(bridge::Dispatcher&, EventRelay&) {
    constexpr const char* kLeftOut = "the window is not part of this build";
    platform::show_error_box("Korvane", kLeftOut);
    return {WindowRun::Outcome::Failed, 1, kLeftOut};
}

}  // namespace korvane::shell
