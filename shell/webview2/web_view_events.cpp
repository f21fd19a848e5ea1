// Windows only (WebView2): the web view's messages, navigations and new-window requests.
#include "shell/webview2/web_view_events.h"

#include <utility>

#include "platform/win32/wide.h"
#include "shell/content_policy.h"
#include "shell/page_origin.h"

namespace korvane::shell::webview2 {

using platform::win32::narrow;
using platform::win32::widen;

std::string take_co_string(LPWSTR text) {
    if (text == nullptr) return {};
    std::string result = narrow(text);
    CoTaskMemFree(text);
    return result;
}

bool receive_web_message(ICoreWebView2WebMessageReceivedEventArgs* args, BridgeHost& host, BridgeHost::ReplyFn reply) {
    // Only the page served from our own origin speaks to the core: the source's origin must be
    // exactly ours, not merely start with it.
    LPWSTR source = nullptr;
    if (FAILED(args->get_Source(&source))) return false;
    if (!is_on_origin(take_co_string(source), kWebView2PageOrigin)) return false;
    LPWSTR text = nullptr;
    if (FAILED(args->TryGetWebMessageAsString(&text))) {
        CoTaskMemFree(text);
        return false;
    }
    host.handle_message(take_co_string(text), std::move(reply));
    return true;
}

void decide_navigation(ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR uri = nullptr;
    if (FAILED(args->get_Uri(&uri)) || !is_on_origin(take_co_string(uri), kWebView2PageOrigin)) {
        args->put_Cancel(TRUE);
    }
}

void refuse_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) { args->put_Handled(TRUE); }

std::wstring page_response_headers(std::string_view content_type) {
    static const std::wstring policy = widen(content_security_policy(IpcChannel::WebViewMessages));
    return L"Content-Type: " + widen(content_type) + L"\r\nContent-Security-Policy: " + policy +
           L"\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store";
}

}  // namespace korvane::shell::webview2
