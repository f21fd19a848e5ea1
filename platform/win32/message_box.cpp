// Windows only: MessageBoxW.
#include "platform/message_box.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace korvane::platform {

// Blocks the calling thread until the ownerless box is dismissed; the widened temporaries live
// until the call returns.
void show_error_box(std::string_view caption, std::string_view text) {
    MessageBoxW(nullptr, win32::widen(text).c_str(), win32::widen(caption).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace korvane::platform
