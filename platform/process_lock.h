// No OS code: a lock that holds across processes, for files that the window and the command line
// may both change at once (the activity log, the change journal).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/os_error.h"

namespace korvane::platform {

// Held from acquire() until dropped. The simulated host takes flock(LOCK_EX) on `lock_file`
// (created 0600 when missing, a symbolic link refused); Windows waits on the named mutex
// Local\Korvane.<name> and leaves `lock_file` alone. Either way it excludes every other holder,
// in this process or another; a holder that dies releases it. Not re-entrant: the simulated host
// would wait for itself. On Windows the mutex belongs to the acquiring thread, so the lock is
// dropped on the thread that took it.
class ProcessLock {
public:
    // Long enough for any read-change-write of a small file; a holder stuck past it is a bug or a
    // hung process, and the caller gets an error instead of hanging too.
    static constexpr std::chrono::milliseconds kDefaultWait{10'000};

    // Waits at most `wait`, then fails with code 258 and "Timed out waiting for ...". `name` is
    // a plain name (letters, digits, '.', '-', '_'); anything else fails with code 87.
    static OsResult<ProcessLock> acquire(const std::filesystem::path& lock_file, std::string_view name,
                                         std::chrono::milliseconds wait = kDefaultWait);

    ProcessLock(ProcessLock&& other) noexcept;
    ProcessLock& operator=(ProcessLock&& other) noexcept;
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;
    ~ProcessLock();

private:
    explicit ProcessLock(std::intptr_t handle) : handle_(handle) {}
    void release();

    // The simulated host's file descriptor or Windows' mutex HANDLE; kNone when moved from.
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
};

// Letters, digits, '.', '-' and '_': a name that means the same as a mutex name and a file name.
bool is_lock_name(std::string_view name);

// Code 258, "Timed out waiting for the <name> lock: another Korvane process has held it for N s
// (os error 258)". Both hosts word it the same way.
OsError lock_timed_out(std::string_view name, std::chrono::milliseconds waited);

}  // namespace korvane::platform
