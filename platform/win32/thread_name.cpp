// Windows only: SetThreadDescription on the calling thread, looked up at run time (it arrived
// with Windows 10 1607, and older MinGW headers do not declare it).
#include "platform/thread_name.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace korvane::platform {

void name_this_thread(std::string_view name) {
    using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto set_description = reinterpret_cast<SetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (set_description == nullptr) return;
    const std::wstring wide = win32::widen(name);
    (void)set_description(GetCurrentThread(), wide.c_str());
}

}  // namespace korvane::platform
