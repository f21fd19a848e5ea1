// Windows only: the process lock as a named mutex in the session's namespace.
#include "platform/process_lock.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/wide.h"

namespace korvane::platform {

// The window and `korvane invoke` / `apply` of one user run in the same session, so Local\ is
// where they meet; the lock file is the simulated host's and is not needed here.
OsResult<ProcessLock> ProcessLock::acquire(const std::filesystem::path&, std::string_view name,
                                           std::chrono::milliseconds wait) {
    if (!is_lock_name(name)) return fail(os_error(ERROR_INVALID_PARAMETER));
    const std::wstring mutex_name = L"Local\\Korvane." + win32::widen(name);
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, mutex_name.c_str());
    if (mutex == nullptr) return fail(os_error(GetLastError()));

    const auto millis = static_cast<DWORD>(std::clamp<long long>(wait.count(), 0, INFINITE - 1));
    switch (WaitForSingleObject(mutex, millis)) {
        case WAIT_OBJECT_0:
        // The previous holder ended without releasing it: the files it guards were replaced
        // atomically, so they are whole, and the lock is ours.
        case WAIT_ABANDONED: return ProcessLock(reinterpret_cast<std::intptr_t>(mutex));
        case WAIT_TIMEOUT: CloseHandle(mutex); return fail(lock_timed_out(name, wait));
        default: {
            const DWORD error = GetLastError();
            CloseHandle(mutex);
            return fail(os_error(error));
        }
    }
}

void ProcessLock::release() {
    if (handle_ == kNone) return;
    const auto mutex = reinterpret_cast<HANDLE>(handle_);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    handle_ = kNone;
}

}  // namespace korvane::platform
