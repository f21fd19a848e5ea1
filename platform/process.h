// No OS code: child processes started without a window, with their output captured.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/os_error.h"

namespace korvane::platform {

struct CapturedOutput {
    std::string stdout_bytes;
    std::string stderr_bytes;
};

// One running (or exited) child process. Its standard output and standard error go to pipes
// that are read continuously while it runs; it has no standard input and inherits this
// process's environment and working directory.
//
// Exit codes are Windows' signed 32-bit values. The simulated host only has Linux's 8 bits,
// which it reads as signed (exit(-1) shows -1, as on Windows); a child ended by a signal shows
// 128 + the signal number.
class ChildProcess {
public:
    // Windows looks `program` up the way CreateProcess does (the application's folder first).
    // The simulated host resolves "powershell" to $KORVANE_SIM_POWERSHELL when set and not
    // empty, else to the file "powershell" beside the running executable; other names are
    // searched on PATH.
    static OsResult<ChildProcess> start(std::string_view program,
                                        std::span<const std::string> arguments);

    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running is terminated and waited for: dropping the handle never leaves a
    // process behind.
    ~ChildProcess();

    // The exit code once the child has exited, nullopt while it runs. Never blocks.
    OsResult<std::optional<std::int32_t>> try_wait();
    // Blocks until the child has exited.
    OsResult<std::int32_t> wait();
    // Ends the child at once; processes it started are left alone. Succeeds when the child
    // has already exited.
    OsResult<void> terminate();
    // All the bytes the child wrote to each pipe. Blocks until both pipes are closed, which
    // happens when the child has exited (unless a process it started still holds them).
    // Call once.
    OsResult<CapturedOutput> take_output();

private:
    struct State;
    explicit ChildProcess(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace korvane::platform
