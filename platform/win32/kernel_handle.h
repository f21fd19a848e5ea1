// Windows only: ownership of one kernel handle (process, thread, snapshot, file).
#pragma once

#include <windows.h>

#include <utility>

namespace korvane::platform::win32 {

class KernelHandle {
public:
    KernelHandle() = default;
    // Both null and INVALID_HANDLE_VALUE mean "no handle".
    explicit KernelHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    KernelHandle(KernelHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    KernelHandle& operator=(KernelHandle&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;
    ~KernelHandle() { close(); }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // Closes now (a file about to be renamed must have no open handle); false when the system
    // refused, with its reason in GetLastError.
    bool close() {
        const bool closed = handle_ == nullptr || CloseHandle(handle_) != FALSE;
        handle_ = nullptr;
        return closed;
    }

private:

    HANDLE handle_ = nullptr;
};

}  // namespace korvane::platform::win32
