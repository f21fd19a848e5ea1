// Windows only: ownership of one system resource (a kernel handle, a registry key, a WinHTTP
// handle, a window, a loaded module, memory the system allocated for the caller).
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

namespace korvane::platform::win32 {

template <class T>
bool is_null_resource(T value) {
    return value == T{};
}

// Holds one resource and closes it on destruction; moving hands it on, copying is deleted.
// `Close` returns whether the system closed it; `IsNone` says which values hold nothing.
template <class T, bool (*Close)(T), bool (*IsNone)(T) = is_null_resource<T>>
class Unique {
public:
    Unique() = default;
    // Takes over a resource the caller owns; a value that holds nothing is kept as null.
    explicit Unique(T owned) noexcept : value_(IsNone(owned) ? T{} : owned) {}
    Unique(Unique&& other) noexcept : value_(std::exchange(other.value_, T{})) {}
    Unique& operator=(Unique&& other) noexcept {
        if (this != &other) {
            reset();
            value_ = std::exchange(other.value_, T{});
        }
        return *this;
    }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    ~Unique() { reset(); }

    T get() const { return value_; }
    explicit operator bool() const { return !IsNone(value_); }

    // Closes what is held and gives the address to receive a new one (a call's out parameter).
    T* put() {
        reset();
        return &value_;
    }

    // Hands the resource to the caller.
    T release() { return std::exchange(value_, T{}); }

    // Closes now (a file about to be renamed must have no open handle) and takes `owned` in its
    // place; false when the system refused to close, with its reason in GetLastError.
    bool reset(T owned = T{}) {
        const T held = std::exchange(value_, IsNone(owned) ? T{} : owned);
        return IsNone(held) || Close(held);
    }

private:
    T value_{};
};

inline bool close_kernel_handle(HANDLE handle) { return CloseHandle(handle) != FALSE; }
inline bool is_no_kernel_handle(HANDLE handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }

// A process, thread, token, job, mutex, pipe end, snapshot or file: both null and
// INVALID_HANDLE_VALUE mean "no handle".
using KernelHandle = Unique<HANDLE, close_kernel_handle, is_no_kernel_handle>;

inline bool close_find_handle(HANDLE search) { return FindClose(search) != FALSE; }

// A FindFirstFileExW search.
using FindHandle = Unique<HANDLE, close_find_handle, is_no_kernel_handle>;

inline bool close_registry_key(HKEY key) { return RegCloseKey(key) == ERROR_SUCCESS; }

// An opened or created registry key (the predefined roots are never owned).
using RegistryKey = Unique<HKEY, close_registry_key>;

// Closes through winhttp.dll, which is loaded on first use from the system directory (defined
// beside that loader, in http_client.cpp). HINTERNET is a void pointer.
bool close_internet_handle(void* handle);

// A WinHTTP session, connection or request.
using InternetHandle = Unique<void*, close_internet_handle>;

inline bool destroy_window(HWND window) { return DestroyWindow(window) != FALSE; }

// A top-level window this program created.
using WindowHandle = Unique<HWND, destroy_window>;

inline bool free_library(HMODULE module) { return FreeLibrary(module) != FALSE; }

// A module loaded by LoadLibraryExW.
using LibraryModule = Unique<HMODULE, free_library>;

inline bool free_environment_block(wchar_t* block) { return FreeEnvironmentStringsW(block) != FALSE; }

// This process's environment block, as GetEnvironmentStringsW gives it.
using EnvironmentBlock = Unique<wchar_t*, free_environment_block>;

template <class T>
bool free_co_task_memory(T* memory) {
    CoTaskMemFree(memory);
    return true;
}

// Memory a COM or shell call allocated for the caller (CoTaskMemFree).
template <class T>
using CoTaskMemory = Unique<T*, free_co_task_memory<T>>;

template <class T>
bool free_local_memory(T* memory) {
    return LocalFree(memory) == nullptr;
}

// Memory a Win32 call allocated for the caller with LocalAlloc (LocalFree).
template <class T>
using LocalMemory = Unique<T*, free_local_memory<T>>;

template <class T>
bool release_interface(T* held) {
    held->Release();
    return true;
}

// One reference to a COM interface (Release).
template <class T>
class ComPtr : public Unique<T*, release_interface<T>> {
public:
    using Unique<T*, release_interface<T>>::Unique;

    // Takes over a reference the caller already owns (an out parameter, a new object).
    static ComPtr adopt(T* owned) { return ComPtr(owned); }
    // Adds a reference of its own (a pointer borrowed from a callback's arguments).
    static ComPtr retain(T* borrowed) {
        if (borrowed != nullptr) borrowed->AddRef();
        return ComPtr(borrowed);
    }

    T* operator->() const { return this->get(); }
    // The out parameter of QueryInterface and CoCreateInstance.
    void** put_void() { return reinterpret_cast<void**>(this->put()); }

    // The same object through another of its interfaces, or empty.
    template <class J>
    ComPtr<J> query(REFIID iid) const {
        ComPtr<J> other;
        if (this->get() != nullptr) this->get()->QueryInterface(iid, other.put_void());
        return other;
    }
};

inline bool free_bstr(BSTR text) {
    SysFreeString(text);
    return true;
}

// A string that COM allocated (SysAllocString; SysFreeString).
using Bstr = Unique<BSTR, free_bstr>;

}  // namespace korvane::platform::win32
