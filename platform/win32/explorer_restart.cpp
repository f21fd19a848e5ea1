// Windows only: restarting this session's Explorer so that it comes back with the signed-in
// user's own rights, never with this elevated process's.
#include "platform/explorer_restart.h"

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/win32/kernel_handle.h"
#include "platform/win32/system_library.h"
#include "platform/win32/wide.h"

namespace korvane::platform {
namespace {

using win32::KernelHandle;

constexpr DWORD kEndWaitMs = 10000;
// Windows starts its shell again within a second or two of losing it (AutoRestartShell).
constexpr auto kComeBackWait = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(100);

// userenv is not a KnownDLL: loaded from the system directory on first use.
const win32::SystemFunction<BOOL(LPVOID*, HANDLE, BOOL)> create_environment_block{L"userenv.dll",
                                                                                  "CreateEnvironmentBlock", FALSE};
const win32::SystemFunction<BOOL(LPVOID)> destroy_environment_block{L"userenv.dll", "DestroyEnvironmentBlock", FALSE};

OsError last_error() { return os_error(GetLastError()); }

// The process that owns the shell window (the desktop) of this session.
std::optional<DWORD> shell_owner() {
    const HWND shell = GetShellWindow();
    DWORD pid = 0;
    if (shell == nullptr || GetWindowThreadProcessId(shell, &pid) == 0 || pid == 0) return std::nullopt;
    return pid;
}

std::string image_name_of(HANDLE process) {
    wchar_t path[MAX_PATH * 2];
    DWORD size = MAX_PATH * 2;
    if (!QueryFullProcessImageNameW(process, 0, path, &size)) return {};
    const std::wstring_view full(path, size);
    const auto slash = full.find_last_of(L"\\/");
    return win32::narrow(slash == std::wstring_view::npos ? full : full.substr(slash + 1));
}

std::wstring windows_folder() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return L"C:\\Windows";
    return std::wstring(folder, length);
}

class WindowsShellSteps final : public ShellSteps {
public:
    std::optional<ShellProcess> current_shell() override {
        const auto pid = shell_owner();
        if (!pid) return std::nullopt;
        process_ = KernelHandle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, *pid));
        if (!process_) process_ = KernelHandle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, *pid));
        return ShellProcess{*pid, process_ ? image_name_of(process_.get()) : std::string()};
    }

    OsResult<void> keep_owner_token(const ShellProcess&) override {
        if (!process_) return fail(last_error());
        HANDLE raw = nullptr;
        if (!OpenProcessToken(process_.get(), TOKEN_DUPLICATE | TOKEN_QUERY, &raw)) return fail(last_error());
        const KernelHandle owner(raw);
        HANDLE primary = nullptr;
        if (!DuplicateTokenEx(owner.get(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY, nullptr,
                              SecurityImpersonation, TokenPrimary, &primary)) {
            return fail(last_error());
        }
        token_ = KernelHandle(primary);
        return {};
    }

    // Ended as Stop-Process ends it: Windows takes an abnormal end of its shell as the cue to
    // start a new one.
    OsResult<void> end(const ShellProcess&) override {
        if (!TerminateProcess(process_.get(), 1)) return fail(last_error());
        if (WaitForSingleObject(process_.get(), kEndWaitMs) != WAIT_OBJECT_0) return fail(os_error(WAIT_TIMEOUT));
        return {};
    }

    bool came_back(const ShellProcess& ended) override {
        const auto deadline = std::chrono::steady_clock::now() + kComeBackWait;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto pid = shell_owner();
            if (pid && *pid != ended.pid) return true;
            std::this_thread::sleep_for(kPollInterval);
        }
        return false;
    }

    // CreateProcessWithTokenW: an elevated administrator may start a process with another token
    // (SeImpersonatePrivilege) through the Secondary Logon service.
    OsResult<void> start_as_owner() override {
        // The user's own environment, not this process's (which may be another account's).
        void* environment = nullptr;
        if (!create_environment_block(&environment, token_.get(), FALSE)) environment = nullptr;
        const std::wstring folder = windows_folder();
        const std::wstring explorer = folder + L"\\explorer.exe";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.lpDesktop = const_cast<wchar_t*>(L"winsta0\\default");
        PROCESS_INFORMATION started{};
        const BOOL ok = CreateProcessWithTokenW(token_.get(), 0, explorer.c_str(), nullptr,
                                                environment != nullptr ? CREATE_UNICODE_ENVIRONMENT : 0, environment,
                                                folder.c_str(), &startup, &started);
        const DWORD error = ok ? 0 : GetLastError();
        if (environment != nullptr) destroy_environment_block(environment);
        if (!ok) return fail(os_error(error));
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        return {};
    }

private:
    KernelHandle process_;
    KernelHandle token_;
};

}  // namespace

Result<void, std::string> restart_explorer() {
    WindowsShellSteps steps;
    return restart_shell(steps);
}

}  // namespace korvane::platform
