// Windows only: korvane.com, the console program beside korvane.exe, started as a shell would:
// its exit code and its UTF-8 output on standard output and error come through.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "build_settings.h"

namespace korvane::app {
namespace {

// Starts the built console program as a child process with both output streams sent into pipes,
// and checks what comes back. The path is the one in KORVANE_EXE with its extension swapped, so
// the two programs must lie in the same folder under the same base name. The first test only
// inspects the file's header; the second goes through run_console_program, which launches the
// child, drains both pipes to their end, waits for the exit and hands back an Outcome.
const std::filesystem::path kConsoleProgram = std::filesystem::path(KORVANE_EXE).replace_extension(".com");

struct Outcome {
    DWORD code = 0;
    std::string out;
    std::string err;
};

std::string drain(HANDLE pipe) {
    std::string text;
    char buffer[4096];
    // ReadFile fails once the last write handle of the pipe is closed and the buffered bytes are
    // used up, which is what ends the loop.
    DWORD read = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
    return text;
}

Outcome run_console_program(const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
    EXPECT_TRUE(CreatePipe(&out_read, &out_write, &inheritable, 0));
    EXPECT_TRUE(CreatePipe(&err_read, &err_write, &inheritable, 0));
    // CreatePipe made both ends inheritable, but the child needs only the write ends, so the read
    // ends are taken out again before CreateProcessW passes handles on.
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    // CreateProcessW may write into its command line, hence a mutable string; the quotes keep a
    // path with spaces together as the first argument.
    std::wstring command_line = L"\"" + kConsoleProgram.wstring() + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(kConsoleProgram.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    // The parent must drop its own write ends now: while it held them, drain would never see the
    // end of the pipe.
    CloseHandle(out_write);
    CloseHandle(err_write);
    Outcome outcome;
    if (!started) {
        ADD_FAILURE() << "korvane.com did not start: " << GetLastError();
        CloseHandle(out_read);
        CloseHandle(err_read);
        return outcome;
    }
    // Both pipes are read at the same time, because a child blocked on a full error pipe would
    // never finish the output that this thread waits for.
    std::thread errors([&] { outcome.err = drain(err_read); });
    outcome.out = drain(out_read);
    errors.join();
    // Closed pipes do not prove that the process has ended, and its exit code is final only after
    // the wait.
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &outcome.code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(out_read);
    CloseHandle(err_read);
    return outcome;
}

TEST(ConsoleProgram, IsAConsoleProgramBesideTheApplication) {
    ASSERT_TRUE(std::filesystem::exists(kConsoleProgram)) << kConsoleProgram.string();
    // Maps the image without running its entry point or loading its imports. The handle is then
    // the base address, where the DOS header lies, and e_lfanew is the offset from there to the PE
    // headers.
    HMODULE image = LoadLibraryExW(kConsoleProgram.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(image, nullptr);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const BYTE*>(image) + dos->e_lfanew);
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_CUI);
    FreeLibrary(image);
}

TEST(ConsoleProgram, PassesOutputAndExitCodeThrough) {
    const Outcome version = run_console_program(L"--version");
    EXPECT_EQ(version.code, 0u);
    // The Windows build the tests and the installer tests use trusts the development keys: it says so.
    EXPECT_TRUE(version.out.starts_with("Korvane 0.1.79 (test build: development keys, service " KORVANE_BUILD_SERVICE_URL ")"))
        << version.out;
    EXPECT_EQ(version.err, "");

    const Outcome help = run_console_program(L"apply --help");
    EXPECT_EQ(help.code, 0u);
    EXPECT_TRUE(help.out.starts_with("usage: korvane apply")) << help.out;

    // Arguments and messages keep their UTF-8; the usage error's code is 2.
    const Outcome unknown = run_console_program(L"h\u00e9llo-\u00fc");
    EXPECT_EQ(unknown.code, 2u);
    EXPECT_EQ(unknown.out, "");
    EXPECT_TRUE(unknown.err.starts_with("korvane: unknown argument \"h\xc3\xa9llo-\xc3\xbc\"")) << unknown.err;
}

}  // namespace
}  // namespace korvane::app
