// Windows only: COM objects for WebView2's one-method handler interfaces.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <functional>
#include <utility>

#include "platform/win32/unique.h"

namespace korvane::shell::webview2 {

using platform::win32::ComPtr;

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
