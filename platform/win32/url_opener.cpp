// Windows only: ShellExecuteW with the "open" verb.
#include "platform/url_opener.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/wide.h"

namespace korvane::platform {

OsResult<void> open_with_default_handler(std::string_view url) {
    const std::wstring wide = win32::widen(url);
    SetLastError(ERROR_SUCCESS);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32) return {};
    // ShellExecuteW answers an SE_ERR_ code and leaves the Win32 error in the thread's last error.
    const DWORD error = GetLastError();
    return fail(os_error(error != ERROR_SUCCESS ? error : ERROR_NO_ASSOCIATION));
}

}  // namespace korvane::platform
