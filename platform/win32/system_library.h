// Windows only: functions of system DLLs that are not KnownDLLs, loaded from the system directory
// alone on first use, so that a copy planted beside the program is never the one that runs.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>

namespace korvane::platform::win32 {

template <class Signature>
class SystemFunction;

// Called like the function itself; when the DLL or the function is missing, answers `missing`
// with the last error set to ERROR_MOD_NOT_FOUND or ERROR_PROC_NOT_FOUND.
template <class R, class... Args>
class SystemFunction<R(Args...)> {
public:
    using Pointer = R(WINAPI*)(Args...);

    constexpr SystemFunction(const wchar_t* dll, const char* name, R missing)
        : dll_(dll), name_(name), missing_(missing) {}
    SystemFunction(const SystemFunction&) = delete;
    SystemFunction& operator=(const SystemFunction&) = delete;

    R operator()(Args... args) const {
        const Pointer function = resolve();
        if (function == nullptr) {
            SetLastError(error_);
            return missing_;
        }
        return function(args...);
    }

private:
    Pointer resolve() const {
        std::call_once(once_, [this] {
            // The DLL stays loaded for the rest of the process.
            const HMODULE module = LoadLibraryExW(dll_, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
            if (module == nullptr) {
                error_ = ERROR_MOD_NOT_FOUND;
                return;
            }
            const FARPROC found = GetProcAddress(module, name_);
            if (found == nullptr) {
                error_ = ERROR_PROC_NOT_FOUND;
                return;
            }
            function_.store(reinterpret_cast<Pointer>(reinterpret_cast<void*>(found)));
        });
        return function_.load();
    }

    const wchar_t* dll_;
    const char* name_;
    R missing_;
    mutable std::once_flag once_;
    mutable std::atomic<Pointer> function_{nullptr};
    mutable DWORD error_ = ERROR_MOD_NOT_FOUND;
};

}  // namespace korvane::platform::win32
