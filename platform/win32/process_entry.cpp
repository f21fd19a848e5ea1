// Windows only: UTF-16 command line and the parent's console.
#include "platform/process_entry.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/win32/unique.h"
#include "platform/win32/wide.h"

namespace korvane::platform {

std::vector<std::string> command_line_arguments(int, char**) {
    int count = 0;
    const win32::LocalMemory<wchar_t*> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::string> args;
    for (int i = 1; wide && i < count; ++i) args.push_back(win32::narrow(wide.get()[i]));
    return args;
}

void secure_process_defaults() {
    // WebView2Loader.dll, the one DLL taken from the application's folder, is loaded by its
    // full path and needs no search.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS);
}

void attach_parent_console() {
    // Output already redirected to a file or pipe stays where it is.
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
}

bool standard_error_is_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace korvane::platform
