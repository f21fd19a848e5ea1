// Windows only: the process lock as a named mutex in the session's namespace.
#include "platform/process_lock.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/unique.h"
#include "platform/win32/wide.h"

namespace korvane::platform {

// The window and `korvane invoke` / `apply` of one user run in the same session, so Local\ is
// where they meet; the lock file is the simulated host's and is not needed here.
OsResult<ProcessLock> ProcessLock::acquire(const std::filesystem::path&, std::string_view name,
                                           std::chrono::milliseconds wait) {
    if (!is_lock_name(name)) return fail(os_error(ERROR_INVALID_PARAMETER));
    const std::wstring mutex_name = L"Local\\Korvane." + win32::widen(name);
    win32::KernelHandle mutex(CreateMutexW(nullptr, FALSE, mutex_name.c_str()));
    if (!mutex) return fail(os_error(GetLastError()));

    const auto millis = static_cast<DWORD>(std::clamp<long long>(wait.count(), 0, INFINITE - 1));
    switch (WaitForSingleObject(mutex.get(), millis)) {
        case WAIT_OBJECT_0:
        // The previous holder ended without releasing it: the files it guards were replaced
        // atomically, so they are whole, and the lock is ours.
        case WAIT_ABANDONED: return ProcessLock(reinterpret_cast<std::intptr_t>(mutex.release()));
        case WAIT_TIMEOUT: return fail(lock_timed_out(name, wait));
        default: return fail(os_error(GetLastError()));
    }
}

void ProcessLock::release() {
    if (handle_ == kNone) return;
    const win32::KernelHandle mutex(reinterpret_cast<HANDLE>(std::exchange(handle_, kNone)));
    ReleaseMutex(mutex.get());
}

}  // namespace korvane::platform
