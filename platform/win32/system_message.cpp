// Windows only: the system's message text for a Win32 error code (FormatMessageW).
#include <windows.h>

#include <string>

#include "platform/os_error.h"
#include "platform/win32/unique.h"
#include "platform/win32/wide.h"

namespace korvane::platform {

// Has Windows allocate the message text, trims trailing whitespace such as the closing line break,
// and returns it as UTF-8, or a numbered fallback when there is none.
std::string system_message_text(std::uint32_t code) {
    win32::LocalMemory<wchar_t> buffer;
    // ALLOCATE_BUFFER makes the call write a buffer's address through this argument, hence the
    // cast; buffer then frees it.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
    if (length == 0 || !buffer) return "Unknown error " + std::to_string(code) + ".";
    std::wstring text(buffer.get(), length);
    while (!text.empty() && iswspace(text.back())) text.pop_back();
    return win32::narrow(text);
}

}  // namespace korvane::platform
