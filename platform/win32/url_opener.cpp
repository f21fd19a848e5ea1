// Windows only: the address handed to the desktop's own shell, so that the browser starts with the
// signed-in user's ordinary rights, not this process's administrator rights; never opened from this
// process. On a thread of its own (the shell calls need a single-threaded apartment), which the
// caller waits on for a bounded time.
#include "platform/url_opener.h"

#include <windows.h>
#include <exdisp.h>
#include <shldisp.h>
#include <shlobj.h>
#include <shlguid.h>

#include <chrono>
#include <optional>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/win32/unique.h"
#include "platform/win32/url_opener_hooks.h"
#include "platform/win32/wide.h"

namespace korvane::platform {
namespace {

using win32::ComPtr;

// Asks the desktop's Explorer (which runs unelevated) to open the address: the desktop's shell
// view hands out the Shell.Application object of that process. False when there is no desktop
// shell to ask or it refused.
bool open_through_desktop_shell(const std::wstring& url) {
    ComPtr<IShellWindows> windows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(windows.put())))) {
        return false;
    }
    VARIANT location{};
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    VARIANT empty{};
    long window = 0;
    ComPtr<IDispatch> desktop;
    if (windows->FindWindowSW(&location, &empty, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktop.put()) != S_OK ||
        desktop.get() == nullptr) {
        return false;
    }
    ComPtr<IServiceProvider> services;
    ComPtr<IShellBrowser> browser;
    ComPtr<IShellView> view;
    ComPtr<IDispatch> background;
    ComPtr<IShellFolderViewDual> folder_view;
    ComPtr<IDispatch> application;
    ComPtr<IShellDispatch2> shell;
    if (FAILED(desktop->QueryInterface(IID_PPV_ARGS(services.put()))) ||
        FAILED(services->QueryService(SID_STopLevelBrowser, IID_PPV_ARGS(browser.put()))) ||
        FAILED(browser->QueryActiveShellView(view.put())) ||
        FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.put_void())) ||
        FAILED(background->QueryInterface(IID_PPV_ARGS(folder_view.put()))) ||
        FAILED(folder_view->get_Application(application.put())) ||
        FAILED(application->QueryInterface(IID_PPV_ARGS(shell.put())))) {
        return false;
    }
    const win32::Bstr file(SysAllocString(url.c_str()));
    if (!file) return false;
    VARIANT no_argument{};
    VARIANT show{};
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    const HRESULT opened = shell->ShellExecute(file.get(), no_argument, no_argument, no_argument, show);
    return SUCCEEDED(opened);
}

std::mutex openers_mutex;
url_opener_hooks::Openers openers{open_through_desktop_shell};
std::chrono::milliseconds answer_wait_now{std::chrono::seconds(15)};

url_opener_hooks::Openers current_openers() {
    std::lock_guard lock(openers_mutex);
    return openers;
}

// The shell's answer, handed from the opening thread to the caller; shared, so that a caller that
// stopped waiting leaves nothing dangling.
struct Answer {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<bool> opened;
};

// The shell calls need a single-threaded apartment on the thread that makes them.
void open_off_the_caller(const std::wstring& url, url_opener_hooks::Openers use, const std::shared_ptr<Answer>& answer) {
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const bool opened = use.desktop_shell(url);
    if (SUCCEEDED(initialised)) CoUninitialize();
    std::lock_guard lock(answer->mutex);
    answer->opened = opened;
    answer->ready.notify_all();
}

}  // namespace

std::chrono::milliseconds url_opener_hooks::answer_wait() {
    std::lock_guard lock(openers_mutex);
    return answer_wait_now;
}

std::chrono::milliseconds url_opener_hooks::replace_answer_wait(std::chrono::milliseconds wait) {
    std::lock_guard lock(openers_mutex);
    return std::exchange(answer_wait_now, wait);
}

url_opener_hooks::Openers url_opener_hooks::replace(Openers replacement) {
    std::lock_guard lock(openers_mutex);
    const Openers before = openers;
    openers = replacement;
    return before;
}

OsResult<void> open_with_default_handler(std::string_view url) {
    auto answer = std::make_shared<Answer>();
    try {
        std::thread([url = win32::widen(url), use = current_openers(), answer] { open_off_the_caller(url, use, answer); })
            .detach();
    } catch (const std::system_error&) {
        return fail(os_error(ERROR_NOT_ENOUGH_MEMORY));
    }
    std::unique_lock lock(answer->mutex);
    if (!answer->ready.wait_for(lock, url_opener_hooks::answer_wait(), [&] { return answer->opened.has_value(); })) {
        return fail(url_opener_error::no_answer());
    }
    if (!*answer->opened) return fail(url_opener_error::no_desktop_shell());
    return {};
}

}  // namespace korvane::platform
