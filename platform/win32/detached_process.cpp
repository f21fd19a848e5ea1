// Windows only: CreateProcessW with CREATE_BREAKAWAY_FROM_JOB, no job of ours, no inherited handle.
#include "platform/detached_process.h"

#include <windows.h>

#include "platform/command_line_quote.h"
#include "platform/win32/unique.h"
#include "platform/win32/wide.h"

namespace korvane::platform {

struct DetachedProcess::State {
    win32::KernelHandle process;
    DWORD id = 0;
    std::optional<std::int32_t> exit_code;
};

OsResult<DetachedProcess> DetachedProcess::start(const std::filesystem::path& program,
                                                 std::span<const std::string> arguments,
                                                 const std::filesystem::path& working_directory) {
    const std::wstring application = program.wstring();
    const std::wstring directory = working_directory.wstring();
    const std::wstring command_line = win32::widen(build_command_line(win32::narrow(application), arguments));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    const auto create = [&](DWORD flags) {
        std::wstring writable = command_line;  // CreateProcessW may write to it
        return CreateProcessW(application.c_str(), writable.data(), nullptr, nullptr, FALSE,
                              flags | CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP, nullptr,
                              directory.c_str(), &startup, &info) != FALSE;
    };
    // A job that this process was put in by whoever started it may forbid leaving it (access
    // denied); the program then runs in that job, which at least is not one of ours.
    if (!create(CREATE_BREAKAWAY_FROM_JOB)) {
        if (GetLastError() != ERROR_ACCESS_DENIED || !create(0)) return fail(os_error(GetLastError()));
    }
    win32::KernelHandle thread(info.hThread);
    auto state = std::make_unique<State>();
    state->process = win32::KernelHandle(info.hProcess);
    state->id = info.dwProcessId;
    return DetachedProcess(std::move(state));
}

DetachedProcess::DetachedProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
DetachedProcess::DetachedProcess(DetachedProcess&&) noexcept = default;
DetachedProcess& DetachedProcess::operator=(DetachedProcess&&) noexcept = default;
DetachedProcess::~DetachedProcess() = default;

OsResult<std::optional<std::int32_t>> DetachedProcess::try_wait() {
    if (state_->exit_code) return state_->exit_code;
    const DWORD waited = WaitForSingleObject(state_->process.get(), 0);
    if (waited == WAIT_TIMEOUT) return std::optional<std::int32_t>();
    if (waited != WAIT_OBJECT_0) return fail(os_error(GetLastError()));
    DWORD code = 0;
    if (!GetExitCodeProcess(state_->process.get(), &code)) return fail(os_error(GetLastError()));
    state_->exit_code = static_cast<std::int32_t>(code);
    return state_->exit_code;
}

std::uint32_t DetachedProcess::id() const { return state_->id; }

}  // namespace korvane::platform
