// Windows only (WebView2): the native window of the Windows build.
#include <windows.h>
#include <objbase.h>

#include "platform/local_app_data.h"
#include "platform/message_box.h"
#include "platform/session_user.h"
#include "shell/webview2/app_window.h"
#include "shell/webview2/data_folder.h"
#include "shell/webview2/loader.h"
#include "shell/window_shell.h"

namespace korvane::shell {
namespace {

WindowRun failed(const std::string& text) {
    platform::show_error_box("Korvane", text);
    return {WindowRun::Outcome::Failed, 1, text};
}

// COM for the window's thread, for as long as the window lives.
class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    bool ok() const { return SUCCEEDED(result_); }

private:
    HRESULT result_;
};

}  // namespace

void prepare_native_window() {}

WindowRun run_native_window(bridge::Dispatcher& dispatcher, EventRelay& events) {
    ComApartment apartment;
    if (!apartment.ok()) return failed("Korvane cannot open its window: COM could not be initialised.");
    auto loader = webview2::load_loader(webview2::program_folder());
    if (!loader) return failed(loader.error());
    auto runtime = webview2::installed_runtime(*loader);
    if (!runtime) return failed(runtime.error());
    // The page's local storage and the web view's cache live in the signed-in user's local
    // application data, also when another account elevated this process.
    const auto data_folder =
        webview2::web_view_data_folder(platform::local_app_data_from_environment(), platform::session_users());
    if (!data_folder) return failed("Korvane cannot open its window: the local application data folder is unknown.");

    int exit_code = 0;
    std::string failure;
    {
        webview2::AppWindow window(dispatcher, events, *loader, *data_folder);
        if (auto opened = window.open(); !opened) return failed(opened.error());
        MSG message{};
        BOOL got = 0;
        while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        exit_code = got == 0 ? static_cast<int>(message.wParam) : 1;
        failure = window.failure();
    }
    if (!failure.empty()) return failed(failure);
    return {WindowRun::Outcome::Closed, exit_code, {}};
}

}  // namespace korvane::shell
