// No OS code: what both hosts' process locks share: ownership moves and the time-out text.
#include "platform/process_lock.h"

#include <algorithm>
#include <utility>

namespace korvane::platform {

// The source is left with kNone, so just one object carries the handle.
ProcessLock::ProcessLock(ProcessLock&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}

ProcessLock& ProcessLock::operator=(ProcessLock&& other) noexcept {
    // Without this test, moving a lock onto itself would release it.
    if (this != &other) {
        // The lock held so far goes first; overwriting handle_ would lose it.
        release();
        handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
}

ProcessLock::~ProcessLock() { release(); }

bool is_lock_name(std::string_view name) {
    // Explicit ranges keep the answer independent of the locale. Path separators, spaces and
    // non-ASCII bytes are refused, as is an empty name.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
}

OsError lock_timed_out(std::string_view name, std::chrono::milliseconds waited) {
    constexpr std::uint32_t kWaitTimeout = 258;
    // Fractional seconds keep waits that are not whole: 1500 ms becomes "1.500000" and is shown as
    // "1.5". For 10000 ms the trimming stops at the point, so the zero of "10" survives.
    const auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(waited).count();
    std::string shown = std::to_string(seconds);
    shown.erase(shown.find_last_not_of('0') + 1);  // "10.000000" -> "10.", "0.250000" -> "0.25"
    if (shown.ends_with('.')) shown.pop_back();
    return OsError{kWaitTimeout, "Timed out waiting for the " + std::string(name) +
                                     " lock: another Korvane process has held it for " + shown + " s (os error " +
                                     std::to_string(kWaitTimeout) + ")"};
}

}  // namespace korvane::platform
