// Windows only: CreateProcessW on this executable with this process's own command line.
#include "platform/app_restart.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/unique.h"

namespace korvane::platform {

OsResult<void> start_new_instance() {
    std::vector<wchar_t> module(MAX_PATH);
    while (true) {
        const DWORD length = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
        if (length == 0) return fail(os_error(GetLastError()));
        if (length < module.size()) break;
        module.resize(module.size() * 2);
    }
    // CreateProcessW may write to the command line buffer: give it a copy.
    std::wstring command_line = GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(module.data(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
        return fail(os_error(GetLastError()));
    }
    win32::KernelHandle process(info.hProcess);
    win32::KernelHandle thread(info.hThread);
    return {};
}

}  // namespace korvane::platform
