// Windows only: restarting this session's Explorer so that it comes back with the signed-in
// user's own rights, never with this elevated process's.
#include "platform/explorer_restart.h"

#include <windows.h>
#include <taskschd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/session_user.h"
#include "platform/win32/unique.h"
#include "platform/win32/system_library.h"
#include "platform/win32/wide.h"

namespace korvane::platform {
namespace {

using win32::Bstr;
using win32::ComPtr;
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

// While it lives, this process may open the processes of other accounts (SeDebugPrivilege, which an
// elevated administrator holds disabled): the shell of a signed-in user who elevated Korvane with
// another account's password is not this process's to end otherwise. Put back as it was after.
class DebugPrivilege {
public:
    DebugPrivilege() {
        HANDLE raw = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return;
        token_ = KernelHandle(raw);
        TOKEN_PRIVILEGES wanted{};
        wanted.PrivilegeCount = 1;
        wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &wanted.Privileges[0].Luid)) return;
        DWORD size = sizeof previous_;
        // ERROR_NOT_ALL_ASSIGNED: the account does not hold it; the restart goes on without it.
        changed_ = AdjustTokenPrivileges(token_.get(), FALSE, &wanted, sizeof previous_, &previous_, &size) != FALSE &&
                   GetLastError() == ERROR_SUCCESS;
    }
    ~DebugPrivilege() {
        if (changed_) AdjustTokenPrivileges(token_.get(), FALSE, &previous_, 0, nullptr, nullptr);
    }
    DebugPrivilege(const DebugPrivilege&) = delete;
    DebugPrivilege& operator=(const DebugPrivilege&) = delete;

private:
    KernelHandle token_;
    TOKEN_PRIVILEGES previous_{};
    bool changed_ = false;
};

OsResult<void> from_hresult(HRESULT result) {
    if (SUCCEEDED(result)) return {};
    // A Win32 error wrapped in an HRESULT reads as its own text; others as the HRESULT's.
    const auto code = static_cast<std::uint32_t>(result);
    return fail(os_error(HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : code));
}

// The Task Scheduler's root folder, connected on the calling thread (which has joined the
// multithreaded apartment).
OsResult<void> task_folder(ComPtr<ITaskService>& service, ComPtr<ITaskFolder>& folder) {
    if (auto made = from_hresult(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                                  reinterpret_cast<void**>(service.put())));
        !made) {
        return made;
    }
    VARIANT none{};
    if (auto connected = from_hresult(service->Connect(none, none, none, none)); !connected) return connected;
    const Bstr root(SysAllocString(L"\\"));
    return from_hresult(service->GetFolder(root.get(), folder.put()));
}

// Registers a task that starts Explorer as `user` with that user's interactive sign-in (no
// password is kept: it runs only while the user is signed in, in the user's session, unelevated),
// runs it once and deletes it. `run` false only checks that the Task Scheduler answers.
OsResult<void> explorer_task(const std::wstring& user, const std::wstring& explorer, bool run) {
    ComPtr<ITaskService> service;
    ComPtr<ITaskFolder> folder;
    if (auto found = task_folder(service, folder); !found || !run) return found;

    ComPtr<ITaskDefinition> definition;
    ComPtr<IPrincipal> principal;
    ComPtr<ITaskSettings> settings;
    ComPtr<IActionCollection> actions;
    ComPtr<IAction> action;
    ComPtr<IExecAction> exec;
    const Bstr user_name(SysAllocString(user.c_str()));
    const Bstr path(SysAllocString(explorer.c_str()));
    const Bstr no_limit(SysAllocString(L"PT0S"));
    HRESULT step = service->NewTask(0, definition.put());
    if (SUCCEEDED(step)) step = definition->get_Principal(principal.put());
    if (SUCCEEDED(step)) step = principal->put_UserId(user_name.get());
    if (SUCCEEDED(step)) step = principal->put_LogonType(TASK_LOGON_INTERACTIVE_TOKEN);
    if (SUCCEEDED(step)) step = principal->put_RunLevel(TASK_RUNLEVEL_LUA);
    if (SUCCEEDED(step)) step = definition->get_Settings(settings.put());
    if (SUCCEEDED(step)) step = settings->put_DisallowStartIfOnBatteries(VARIANT_FALSE);
    if (SUCCEEDED(step)) step = settings->put_StopIfGoingOnBatteries(VARIANT_FALSE);
    if (SUCCEEDED(step)) step = settings->put_ExecutionTimeLimit(no_limit.get());
    if (SUCCEEDED(step)) step = definition->get_Actions(actions.put());
    if (SUCCEEDED(step)) step = actions->Create(TASK_ACTION_EXEC, action.put());
    if (SUCCEEDED(step)) step = action->QueryInterface(IID_IExecAction, reinterpret_cast<void**>(exec.put()));
    if (SUCCEEDED(step)) step = exec->put_Path(path.get());
    if (FAILED(step)) return from_hresult(step);

    // A name of its own, so that no task of anyone else's is replaced.
    const auto suffix = random_hex(8);
    if (!suffix) return fail(suffix.error());
    const std::wstring task_name = L"Korvane Explorer restart " + win32::widen(*suffix);
    const Bstr name(SysAllocString(task_name.c_str()));
    VARIANT none{};
    VARIANT account{};
    account.vt = VT_BSTR;
    account.bstrVal = user_name.get();
    ComPtr<IRegisteredTask> registered;
    step = folder->RegisterTaskDefinition(name.get(), definition.get(), TASK_CREATE, account, none,
                                          TASK_LOGON_INTERACTIVE_TOKEN, none, registered.put());
    if (FAILED(step)) return from_hresult(step);
    ComPtr<IRunningTask> running;
    const HRESULT ran = registered->Run(none, running.put());
    // Deleting the task leaves the Explorer it started running.
    folder->DeleteTask(name.get(), 0);
    return from_hresult(ran);
}

// The Task Scheduler's calls in a multithreaded apartment of their own, whatever the caller's.
OsResult<void> explorer_task_off_thread(const std::wstring& user, const std::wstring& explorer, bool run) {
    OsResult<void> outcome;
    std::thread([&] {
        const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        outcome = SUCCEEDED(joined) ? explorer_task(user, explorer, run) : from_hresult(joined);
        if (SUCCEEDED(joined)) CoUninitialize();
    }).join();
    return outcome;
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

    OsResult<void> prepare_signed_in_user_task() override {
        const auto users = session_users();
        if (!users || users->signed_in_user.empty()) return fail(os_error(ERROR_NO_SUCH_LOGON_SESSION));
        auto checked = explorer_task_off_thread(win32::widen(users->signed_in_user), windows_folder() + L"\\explorer.exe",
                                                /*run=*/false);
        if (!checked) return checked;
        task_user_ = users->signed_in_user;
        return {};
    }

    // CreateProcessWithTokenW: an elevated administrator may start a process with another token
    // (SeImpersonatePrivilege) through the Secondary Logon service. Without the token, the task
    // prepared for the signed-in user.
    OsResult<void> start_as_owner() override {
        if (!token_ && task_user_) {
            return explorer_task_off_thread(win32::widen(*task_user_), windows_folder() + L"\\explorer.exe", /*run=*/true);
        }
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
        const KernelHandle thread(started.hThread);
        const KernelHandle process(started.hProcess);
        return {};
    }

private:
    DebugPrivilege debug_privilege_;  // first: held for every step
    KernelHandle process_;
    KernelHandle token_;
    std::optional<std::string> task_user_;
};

}  // namespace

Result<void, std::string> restart_explorer() {
    WindowsShellSteps steps;
    return restart_shell(steps);
}

}  // namespace korvane::platform
