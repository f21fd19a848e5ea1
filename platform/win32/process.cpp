// Windows only: child processes over CreateProcessW, anonymous pipes, job objects and process
// handles.
#include "platform/process.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cwchar>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/command_line_quote.h"
#include "platform/pipe_collector.h"
#include "platform/powershell_environment.h"
#include "platform/win32/unique.h"
#include "platform/win32/wide.h"

namespace korvane::platform {
namespace {

OsError last_error() { return os_error(GetLastError()); }

using win32::KernelHandle;

struct Pipe {
    KernelHandle read_end;
    KernelHandle write_end;  // inheritable: it becomes the child's standard output or error
};

OsResult<Pipe> make_pipe() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) return fail(last_error());
    Pipe pipe{KernelHandle(read_end), KernelHandle(write_end)};
    if (!SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0)) return fail(last_error());
    return pipe;
}

// The child's standard input: the null device, so that nothing waits for input.
OsResult<KernelHandle> open_null_input() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    KernelHandle handle(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                    OPEN_EXISTING, 0, nullptr));
    if (!handle) return fail(last_error());
    return handle;
}

// Limits inheritance to exactly the child's three standard handles: a process started at the
// same moment by another thread must not receive our pipe ends and keep them open.
class InheritedHandles {
public:
    static OsResult<std::unique_ptr<InheritedHandles>> make(HANDLE input, HANDLE output, HANDLE error) {
        auto made = std::unique_ptr<InheritedHandles>(new InheritedHandles({input, output, error}));
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        made->storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(made->storage_.data());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return fail(last_error());
        made->list_ = list;
        if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, made->handles_,
                                       sizeof(made->handles_), nullptr, nullptr)) {
            return fail(last_error());
        }
        return made;
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    ~InheritedHandles() {
        if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
    }

    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

private:
    explicit InheritedHandles(std::initializer_list<HANDLE> handles) {
        std::copy(handles.begin(), handles.end(), handles_);
    }
    HANDLE handles_[3] = {};  // the list points here, so the object never moves
    std::vector<char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

PipeCollector::ReadChunk reader_of(KernelHandle handle) {
    auto owned = std::make_shared<KernelHandle>(std::move(handle));
    return [owned](std::span<char> buffer) -> OsResult<std::size_t> {
        DWORD count = 0;
        if (ReadFile(owned->get(), buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr)) {
            return static_cast<std::size_t>(count);
        }
        const DWORD error = GetLastError();
        // All write ends closed: the end of the output.
        if (error == ERROR_BROKEN_PIPE) return std::size_t{0};
        return fail(os_error(error));
    };
}

std::mutex powershell_override_mutex;
std::optional<std::string> powershell_override;

OsResult<std::wstring> system_directory() {
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0) return fail(last_error());
    if (length >= MAX_PATH) return fail(os_error(ERROR_INSUFFICIENT_BUFFER));
    return std::wstring(buffer, length);
}

// A known folder's path, or empty when the system names none (the variable is then left out).
std::string known_folder_text(REFKNOWNFOLDERID folder) {
    win32::CoTaskMemory<wchar_t> path;  // the caller's to free even when the call fails
    const HRESULT result = SHGetKnownFolderPath(folder, KF_FLAG_DONT_VERIFY, nullptr, path.put());
    return SUCCEEDED(result) && path ? win32::narrow(path.get()) : std::string();
}

std::string processor_identifier_text() {
    wchar_t buffer[256];
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", L"Identifier",
                     RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
        return {};
    }
    return win32::narrow(buffer);
}

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value & 0xffffu);
    return text;
}

// Every fact from the system itself (the token's profile folders, the machine's names), none
// from this process's environment.
SystemFacts windows_system_facts() {
    SystemFacts facts;
    wchar_t buffer[MAX_PATH + 1];
    UINT length = GetSystemWindowsDirectoryW(buffer, MAX_PATH);
    if (length > 0 && length < MAX_PATH) facts.system_root = win32::narrow(std::wstring_view(buffer, length));
    facts.program_files = known_folder_text(FOLDERID_ProgramFiles);
    facts.program_files_x86 = known_folder_text(FOLDERID_ProgramFilesX86);
    facts.common_program_files = known_folder_text(FOLDERID_ProgramFilesCommon);
    facts.common_program_files_x86 = known_folder_text(FOLDERID_ProgramFilesCommonX86);
    facts.program_data = known_folder_text(FOLDERID_ProgramData);
    facts.user_profile = known_folder_text(FOLDERID_Profile);
    facts.app_data = known_folder_text(FOLDERID_RoamingAppData);
    facts.local_app_data = known_folder_text(FOLDERID_LocalAppData);
    if (!facts.local_app_data.empty()) facts.temp = facts.local_app_data + "\\Temp";
    DWORD size = MAX_PATH;
    if (GetComputerNameW(buffer, &size)) facts.computer_name = win32::narrow(std::wstring_view(buffer, size));
    size = MAX_PATH;
    if (GetUserNameW(buffer, &size) && size > 0) facts.user_name = win32::narrow(std::wstring_view(buffer, size - 1));
    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    switch (system.wProcessorArchitecture) {
        case PROCESSOR_ARCHITECTURE_AMD64: facts.processor_architecture = "AMD64"; break;
        case PROCESSOR_ARCHITECTURE_ARM64: facts.processor_architecture = "ARM64"; break;
        case PROCESSOR_ARCHITECTURE_INTEL: facts.processor_architecture = "x86"; break;
        default: break;
    }
    facts.processor_identifier = processor_identifier_text();
    facts.processor_level = std::to_string(system.wProcessorLevel);
    facts.processor_revision = hex4(system.wProcessorRevision);
    facts.number_of_processors = system.dwNumberOfProcessors;
    return facts;
}

// The environment block PowerShell starts with: NAME=value strings, each ending in a NUL, and a
// NUL after the last. Under a test's stand-in, the stand-in's KORVANE_FAKE_* hooks are added.
std::wstring powershell_environment_block(bool with_test_hooks) {
    std::vector<std::wstring> entries;
    for (const auto& [name, value] : powershell_environment(windows_system_facts())) {
        entries.push_back(win32::widen(name) + L"=" + win32::widen(value));
    }
    if (with_test_hooks) {
        if (const win32::EnvironmentBlock inherited(GetEnvironmentStringsW()); inherited) {
            for (const wchar_t* entry = inherited.get(); *entry != L'\0'; entry += std::wcslen(entry) + 1) {
                if (std::wstring_view(entry).starts_with(L"KORVANE_FAKE_")) entries.emplace_back(entry);
            }
        }
    }
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block += entry;
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

// What CreateProcessW is given: an application by full path (then no search happens) or none,
// the command line, and the working directory (empty: this process's).
struct Launch {
    std::wstring application;
    std::wstring command_line;
    std::wstring directory;
    std::optional<std::wstring> environment;  // nothing: this process's
};

OsResult<Launch> launch_for(std::string_view program, std::span<const std::string> arguments) {
    if (program != "powershell") return Launch{{}, win32::widen(build_command_line(program, arguments)), {}, std::nullopt};
    auto system = system_directory();
    if (!system) return fail(system.error());
    std::wstring path = *system + L"\\WindowsPowerShell\\v1.0\\powershell.exe";
    bool overridden = false;
    {
        std::lock_guard lock(powershell_override_mutex);
        if (powershell_override) path = win32::widen(*powershell_override);
        overridden = powershell_override.has_value();
    }
    return Launch{path, win32::widen(build_command_line(win32::narrow(path), arguments)), *system,
                  powershell_environment_block(overridden)};
}

// A job that ends every process in it when its last handle closes: a script's children die with
// the script at a time-out, and with this process if it ends first.
OsResult<KernelHandle> make_kill_on_close_job() {
    KernelHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) return fail(last_error());
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        return fail(last_error());
    }
    return job;
}

// Lets the processes left in the job outlive its handle.
void release_job(HANDLE job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

}  // namespace

void override_powershell_path(std::optional<std::string> path) {
    std::lock_guard lock(powershell_override_mutex);
    powershell_override = std::move(path);
}

struct ChildProcess::State {
    KernelHandle job;
    KernelHandle process;
    std::optional<std::int32_t> exit_code;  // set once the exit has been seen
    std::unique_ptr<PipeCollector> stdout_collector;
    std::unique_ptr<PipeCollector> stderr_collector;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (process.get() == nullptr) return;
        if (exit_code || WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) {
            release_job(job.get());
            return;
        }
        TerminateJobObject(job.get(), 1);
        WaitForSingleObject(process.get(), INFINITE);
    }
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

OsResult<ChildProcess> ChildProcess::start(std::string_view program,
                                           std::span<const std::string> arguments) {
    auto out = make_pipe();
    if (!out) return fail(out.error());
    auto err = make_pipe();
    if (!err) return fail(err.error());
    auto input = open_null_input();
    if (!input) return fail(input.error());
    auto inherited = InheritedHandles::make(input->get(), out->write_end.get(), err->write_end.get());
    if (!inherited) return fail(inherited.error());

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input->get();
    startup.StartupInfo.hStdOutput = out->write_end.get();
    startup.StartupInfo.hStdError = err->write_end.get();
    startup.lpAttributeList = (*inherited)->list();

    auto launch = launch_for(program, arguments);
    if (!launch) return fail(launch.error());
    auto job = make_kill_on_close_job();
    if (!job) return fail(job.error());

    // Started suspended, so that it is in the job before it can start anything itself.
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(launch->application.empty() ? nullptr : launch->application.c_str(),
                        launch->command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                        launch->environment ? launch->environment->data() : nullptr,
                        launch->directory.empty() ? nullptr : launch->directory.c_str(), &startup.StartupInfo,
                        &info)) {
        return fail(last_error());
    }
    KernelHandle thread(info.hThread);
    auto state = std::make_unique<State>();
    state->process.reset(info.hProcess);
    state->job = std::move(job).value();
    if (!AssignProcessToJobObject(state->job.get(), info.hProcess) || ResumeThread(thread.get()) == (DWORD)-1) {
        const OsError error = last_error();
        TerminateProcess(info.hProcess, 1);  // never ran: the state's end finds it gone
        WaitForSingleObject(info.hProcess, INFINITE);
        return fail(error);
    }

    // Only the child may hold the write ends now, so that the pipes end when it does.
    out->write_end.reset();
    err->write_end.reset();
    try {
        state->stdout_collector = std::make_unique<PipeCollector>(reader_of(std::move(out->read_end)), kMaxChildOutputBytes);
        state->stderr_collector = std::make_unique<PipeCollector>(reader_of(std::move(err->read_end)), kMaxChildOutputBytes);
    } catch (const std::system_error&) {
        return fail(os_error(ERROR_NOT_ENOUGH_MEMORY));
    }
    return ChildProcess(std::move(state));
}

OsResult<std::optional<std::int32_t>> ChildProcess::try_wait() {
    if (state_->exit_code) return state_->exit_code;
    const DWORD waited = WaitForSingleObject(state_->process.get(), 0);
    if (waited == WAIT_TIMEOUT) return std::optional<std::int32_t>();
    if (waited != WAIT_OBJECT_0) return fail(last_error());
    DWORD code = 0;
    if (!GetExitCodeProcess(state_->process.get(), &code)) return fail(last_error());
    state_->exit_code = static_cast<std::int32_t>(code);
    return state_->exit_code;
}

OsResult<std::int32_t> ChildProcess::wait() {
    if (state_->exit_code) return *state_->exit_code;
    if (WaitForSingleObject(state_->process.get(), INFINITE) != WAIT_OBJECT_0) return fail(last_error());
    auto exited = try_wait();
    if (!exited) return fail(exited.error());
    return **exited;
}

OsResult<void> ChildProcess::terminate() {
    if (state_->exit_code) return {};
    if (TerminateJobObject(state_->job.get(), 1)) return {};
    const OsError error = last_error();
    // Refused because the child has just exited on its own: nothing left to end.
    if (WaitForSingleObject(state_->process.get(), 0) == WAIT_OBJECT_0) return {};
    return fail(error);
}

OsResult<CapturedOutput> ChildProcess::take_output() {
    const auto deadline = std::chrono::steady_clock::now() + kOutputDrainAfterExit;
    auto out = state_->stdout_collector->take(deadline);
    if (!out) return fail(out.error());
    auto err = state_->stderr_collector->take(deadline);
    if (!err) return fail(err.error());
    return CapturedOutput{std::move(out).value(), std::move(err).value(), output_overflowed()};
}

bool ChildProcess::output_overflowed() const {
    return state_->stdout_collector->overflowed() || state_->stderr_collector->overflowed();
}

}  // namespace korvane::platform
