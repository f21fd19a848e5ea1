// Simulated host only (Linux): the process lock as flock(LOCK_EX) on a lock file.
#include "platform/process_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/sim/errno_error.h"

namespace korvane::platform {

OsResult<ProcessLock> ProcessLock::acquire(const std::filesystem::path& lock_file, std::string_view name,
                                           std::chrono::milliseconds wait) {
    if (!is_lock_name(name)) return fail(os_error(win32_error::kInvalidParameter));
    // Every holder opens the file on its own: flock belongs to the open file description, so two
    // threads of one process exclude each other as two processes do.
    const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(sim::errno_error(errno, lock_file));
    ProcessLock held(fd);  // closes the descriptor on every early return

    // flock has no time-out of its own: polled, the pause growing from 1 ms to 20 ms, so a short
    // hold costs the waiter little and a long one costs the machine little.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return held;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return fail(sim::errno_error(errno, lock_file));
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return fail(lock_timed_out(name, wait));
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds{20});
    }
}

// Closing the descriptor releases the lock; the file stays for the next holder (removing it
// would let a waiter lock a file that the next opener no longer finds).
void ProcessLock::release() {
    if (handle_ != kNone) ::close(static_cast<int>(handle_));
    handle_ = kNone;
}

}  // namespace korvane::platform
