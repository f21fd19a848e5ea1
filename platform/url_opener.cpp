// No OS code: the URL opener's refusals, worded once for both hosts.
#include "platform/url_opener.h"

#include <string>

namespace korvane::platform::url_opener_error {
namespace {

OsError worded(std::uint32_t code, std::string_view text) {
    return OsError{code, std::string(text) + " (os error " + std::to_string(code) + ")"};
}

}  // namespace

OsError no_desktop_shell() { return worded(kNoDesktopShell, kNoDesktopShellText); }
OsError no_answer() { return worded(kNoAnswer, kNoAnswerText); }

}  // namespace korvane::platform::url_opener_error
