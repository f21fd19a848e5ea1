// Windows only: %LOCALAPPDATA% from the process environment.
#include "platform/local_app_data.h"

#include <windows.h>

#include <string>

namespace korvane::platform {
namespace {

// Sizes the variable with one call, reads it with a second, and builds a path only from
// well-formed UTF-16; any failure gives nullopt.
bool is_valid_utf16(std::wstring_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // D83D then DE00 passes as a pair; D83D at the end or before 0041 fails.
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::filesystem::path> local_app_data_from_environment() {
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (length <= 1) return std::nullopt;  // unset, or empty: a relative path would name the wrong place
    std::wstring value(length, L'\0');
    const DWORD written = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), length);
    // Success counts no NUL, so 9 characters give length 10 and written 9; written >= length means
    // the value grew between the calls.
    if (written == 0 || written >= length) return std::nullopt;
    value.resize(written);
    if (!is_valid_utf16(value)) return std::nullopt;
    return std::filesystem::path(value);
}

}  // namespace korvane::platform
