// Windows only: COM objects for WebView2's one-method handler interfaces, and a small owning
// pointer for the interfaces the window keeps.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <functional>
#include <utility>

namespace korvane::shell::webview2 {

// Owns one reference to a COM interface.
template <class I>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr& other) : pointer_(other.pointer_) {
        if (pointer_ != nullptr) pointer_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    ~ComPtr() { reset(); }

    // Takes over a reference the caller already owns (a pointer returned through an out
    // parameter, or a new callback object).
    static ComPtr adopt(I* pointer) {
        ComPtr result;
        result.pointer_ = pointer;
        return result;
    }
    // Adds a reference of its own (a pointer borrowed from a callback's arguments).
    static ComPtr retain(I* pointer) {
        if (pointer != nullptr) pointer->AddRef();
        return adopt(pointer);
    }

    void reset() {
        if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
    }
    I** put() {
        reset();
        return &pointer_;
    }
    I* get() const { return pointer_; }
    I* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // The same object through another of its interfaces, or empty.
    template <class J>
    ComPtr<J> query(REFIID iid) const {
        ComPtr<J> other;
        if (pointer_ != nullptr) pointer_->QueryInterface(iid, reinterpret_cast<void**>(other.put()));
        return other;
    }

private:
    I* pointer_ = nullptr;
};

template <class I, class Method = decltype(&I::Invoke)>
class Callback;

// Implements handler interface I, whose one method is Invoke(A...), with a function object.
// WebView2 calls handlers on the window's thread only.
template <class I, class C, class... A>
class Callback<I, HRESULT (C::*)(A...)> final : public I {
public:
    Callback(REFIID iid, std::function<HRESULT(A...)> invoke) : iid_(iid), invoke_(std::move(invoke)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_)) {
            *object = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(A... arguments) override { return invoke_(arguments...); }

private:
    IID iid_;
    std::function<HRESULT(A...)> invoke_;
    std::atomic<ULONG> references_{1};
};

// A new handler object holding one reference, which the returned pointer owns.
template <class I, class F>
ComPtr<I> make_callback(REFIID iid, F&& invoke) {
    return ComPtr<I>::adopt(new Callback<I>(iid, std::forward<F>(invoke)));
}

}  // namespace korvane::shell::webview2
