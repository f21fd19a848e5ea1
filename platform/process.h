// No OS code: child processes started without a window, with their output captured.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/os_error.h"

namespace korvane::platform {

// How long take_output waits for the pipes once the child has exited. Everything the child wrote
// is in the pipes by then; only a process it started and left running can hold them open longer.
inline constexpr std::chrono::seconds kOutputDrainAfterExit{3};

// What is kept of each of a child's two streams. A script that writes more is not one of the
// core's: its callers end it (see output_overflowed) rather than hold gigabytes for it.
inline constexpr std::size_t kMaxChildOutputBytes = 16 * 1024 * 1024;

struct CapturedOutput {
    std::string stdout_bytes;  // at most kMaxChildOutputBytes each
    std::string stderr_bytes;
    bool overflowed = false;  // a stream went past kMaxChildOutputBytes; the rest was dropped
};

// One running (or exited) child process. Its standard output and standard error go to pipes
// that are read continuously while it runs (up to kMaxChildOutputBytes each); it has no standard
// input and inherits this process's working directory (except PowerShell's: see start) and
// environment, except PowerShell, which starts with an environment built from the system's
// facts alone (platform/powershell_environment.h): nothing of this process's environment reaches
// it. The simulated host adds the variables named KORVANE_* (the simulated machine's own settings
// and the tests' hooks), TZ and the sanitizers' *SAN_OPTIONS, and sets KORVANE_SIM_ROOT to the
// root in use.
//
// The child and every process it starts form one group that can be ended at once: a job object
// on Windows (kill on close, so the group also ends when this process does), a process group on
// the simulated host.
//
// Exit codes are Windows' signed 32-bit values. The simulated host only has Linux's 8 bits,
// which it reads as signed (exit(-1) shows -1, as on Windows); a child ended by a signal shows
// 128 + the signal number.
class ChildProcess {
public:
    // "powershell" is Windows PowerShell: Windows starts
    // <system directory>\WindowsPowerShell\v1.0\powershell.exe by that full path with the system
    // directory as working directory, so no program or DLL planted in the application's folder
    // or the current directory ever runs elevated. The simulated host resolves it to
    // $KORVANE_SIM_POWERSHELL when set and not empty, else to the file "powershell" beside the
    // running executable. Other names: Windows looks them up as CreateProcess does, the
    // simulated host on PATH.
    static OsResult<ChildProcess> start(std::string_view program,
                                        std::span<const std::string> arguments);

    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running is ended with everything it started, and waited for: dropping the
    // handle never leaves a process behind. Once the child has exited on its own, programs it
    // started and left running are its business (a script may start one on purpose).
    ~ChildProcess();

    // The exit code once the child has exited, nullopt while it runs. Never blocks.
    OsResult<std::optional<std::int32_t>> try_wait();
    // Blocks until the child has exited.
    OsResult<std::int32_t> wait();
    // Ends the child and every process it started, at once. Succeeds when the child has
    // already exited.
    OsResult<void> terminate();
    // All the bytes the child wrote to each pipe. Call once, after the exit: blocks until both
    // pipes are closed, or for kOutputDrainAfterExit at most when a process the child started
    // still holds them (what arrived by then is the answer).
    OsResult<CapturedOutput> take_output();
    // Whether either stream has gone past kMaxChildOutputBytes so far; never blocks. A caller
    // polling for the exit ends the child when this turns true.
    bool output_overflowed() const;

private:
    struct State;
    explicit ChildProcess(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Tests only: "powershell" starts the program at `path` instead (still with the system directory
// as working directory and the built environment on Windows, to which the variables named
// KORVANE_FAKE_* of this process are added for the test stand-in); nullopt restores the normal
// resolution.
void override_powershell_path(std::optional<std::string> path);

}  // namespace korvane::platform
