// No OS code: hands an address to the desktop's default handler (browser, mail program, dialler).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/os_error.h"

namespace korvane::platform {

// Opens `url` with the handler the desktop has for its scheme, without a command shell, and waits
// for the desktop's answer (what the handler then does is not reported). Windows: on a thread of
// its own, through the desktop's Explorer, so that the browser runs with the signed-in user's
// ordinary rights; never from this process, which runs as administrator. When there is no
// desktop shell to ask (Explorer restarting, or not running) or it refused, fails with
// url_opener_error::no_desktop_shell(); when it has not answered within 15 s, with no_answer().
// Linux: xdg-open with the address as its one argument, returning once it has started. Callable
// from any thread; it may block for the wait above, so not from a window's event loop. The
// caller decides which addresses may be opened.
OsResult<void> open_with_default_handler(std::string_view url);

namespace url_opener_error {
inline constexpr std::uint32_t kNoDesktopShell = 1062;  // ERROR_SERVICE_NOT_ACTIVE
inline constexpr std::uint32_t kNoAnswer = 1460;        // ERROR_TIMEOUT
inline constexpr std::string_view kNoDesktopShellText =
    "The desktop's shell could not take the address, and it is not opened as administrator";
inline constexpr std::string_view kNoAnswerText = "The desktop's shell did not answer in time";

// The texts above with " (os error N)".
OsError no_desktop_shell();
OsError no_answer();
}  // namespace url_opener_error

}  // namespace korvane::platform
