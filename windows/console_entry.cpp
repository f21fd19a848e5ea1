// Windows only: what korvane.com runs (windows/console_main.cpp), the console-subsystem program
// beside korvane.exe. The command shell prefers it when the user types `korvane`, waits for it and
// gets its exit code and output, which a graphical program cannot give. It runs the same command
// line in its own process with the user's rights; with no arguments it starts the application,
// korvane.exe.
#include "windows/console_entry.h"

#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "platform/process_entry.h"

namespace {

// Text on the console is UTF-8 while the program runs, as it is in files and pipes; the
// console's own code pages come back afterwards.
class Utf8Console {
public:
    Utf8Console() : input_(GetConsoleCP()), output_(GetConsoleOutputCP()) {
        SetConsoleCP(CP_UTF8);
        SetConsoleOutputCP(CP_UTF8);
    }
    ~Utf8Console() {
        if (input_ != 0) SetConsoleCP(input_);
        if (output_ != 0) SetConsoleOutputCP(output_);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    UINT input_;
    UINT output_;
};

// The window is korvane.exe's business (it asks for administrator rights through its manifest,
// so it is started through the shell, which shows the elevation prompt).
int start_application() {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (length == 0) return 1;
        if (length < self.size()) {
            self.resize(length);
            break;
        }
        self.resize(self.size() * 2);
    }
    const std::wstring application = std::filesystem::path(self).replace_filename(L"korvane.exe").wstring();
    SHELLEXECUTEINFOW start{};
    start.cbSize = sizeof start;
    start.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    start.lpVerb = L"open";
    start.lpFile = application.c_str();
    start.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&start)) return 0;
    std::cerr << "korvane: starting korvane.exe failed (os error " << GetLastError() << ")\n";
    return 1;
}

}  // namespace

namespace korvane::console {

int run(const std::function<std::vector<std::string>()>& arguments) {
    // First, as korvane.exe does: DLLs loaded by name from System32 only. korvane.com runs from an
    // elevated console as often as not, and its folder or the current one may hold a planted DLL.
    korvane::platform::secure_process_defaults();
    const Utf8Console console;
    const std::vector<std::string> args = arguments();
    if (args.empty()) return start_application();
    const int code = korvane::app::run_command_line(
        args, {std::cin, std::cout, std::cerr, korvane::platform::standard_error_is_terminal()});
    std::cout.flush();
    std::cerr.flush();
    return code;
}

}  // namespace korvane::console
