// Windows only: child processes over CreateProcessW, anonymous pipes and process handles.
#include "platform/process.h"

#include <windows.h>

#include <system_error>
#include <vector>

#include "platform/command_line_quote.h"
#include "platform/pipe_collector.h"
#include "platform/win32/wide.h"

namespace korvane::platform {
namespace {

OsError last_error() { return os_error(GetLastError()); }

// Owns one kernel handle.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(nullptr); }

    HANDLE get() const { return handle_; }
    void reset(HANDLE handle) {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

struct Pipe {
    UniqueHandle read_end;
    UniqueHandle write_end;  // inheritable: it becomes the child's standard output or error
};

OsResult<Pipe> make_pipe() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) return fail(last_error());
    Pipe pipe{UniqueHandle(read_end), UniqueHandle(write_end)};
    if (!SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0)) return fail(last_error());
    return pipe;
}

// The child's standard input: the null device, so that nothing waits for input.
OsResult<UniqueHandle> open_null_input() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE handle = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inheritable, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return fail(last_error());
    return UniqueHandle(handle);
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

PipeCollector::ReadChunk reader_of(UniqueHandle handle) {
    auto owned = std::make_shared<UniqueHandle>(std::move(handle));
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

}  // namespace

struct ChildProcess::State {
    UniqueHandle process;
    std::optional<std::int32_t> exit_code;  // set once the exit has been seen
    std::unique_ptr<PipeCollector> stdout_collector;
    std::unique_ptr<PipeCollector> stderr_collector;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (process.get() == nullptr || exit_code) return;
        TerminateProcess(process.get(), 1);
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

    // No application name: CreateProcessW then searches for the program as Windows does,
    // starting with this application's folder.
    std::wstring command_line = win32::widen(build_command_line(program, arguments));
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                        &startup.StartupInfo, &info)) {
        return fail(last_error());
    }
    CloseHandle(info.hThread);
    auto state = std::make_unique<State>();
    state->process.reset(info.hProcess);

    // Only the child may hold the write ends now, so that the pipes end when it does.
    out->write_end.reset(nullptr);
    err->write_end.reset(nullptr);
    try {
        state->stdout_collector = std::make_unique<PipeCollector>(reader_of(std::move(out->read_end)));
        state->stderr_collector = std::make_unique<PipeCollector>(reader_of(std::move(err->read_end)));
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
    if (TerminateProcess(state_->process.get(), 1)) return {};
    const OsError error = last_error();
    // Refused because the child has just exited on its own: nothing left to end.
    if (WaitForSingleObject(state_->process.get(), 0) == WAIT_OBJECT_0) return {};
    return fail(error);
}

OsResult<CapturedOutput> ChildProcess::take_output() {
    auto out = state_->stdout_collector->take();
    if (!out) return fail(out.error());
    auto err = state_->stderr_collector->take();
    if (!err) return fail(err.error());
    return CapturedOutput{std::move(out).value(), std::move(err).value()};
}

}  // namespace korvane::platform
