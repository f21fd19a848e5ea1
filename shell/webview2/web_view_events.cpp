// Windows only (WebView2): the web view's messages, navigations and new-window requests.
#include "shell/webview2/web_view_events.h"

#include <string_view>
#include <utility>

#include "platform/win32/unique.h"
#include "platform/win32/wide.h"
#include "shell/content_policy.h"
#include "shell/page_origin.h"

namespace korvane::shell::webview2 {

using platform::win32::narrow;
using platform::win32::widen;

std::string take_co_string(LPWSTR text) {
    const platform::win32::CoTaskMemory<wchar_t> owned(text);
    return owned ? narrow(owned.get()) : std::string();
}

namespace {

// Whether the JSON form of a string message holds an escaped NUL.
bool json_string_holds_nul(std::string_view json) {
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (json[i] != '\\') continue;
        if (i + 1 < json.size() && json[i + 1] == 'u' && json.substr(i + 2, 4) == "0000") return true;
        ++i;  // the escaped character, so that "\\u0000" (a backslash, then text) is not taken for one
    }
    return false;
}

}  // namespace

bool receive_web_message(ICoreWebView2WebMessageReceivedEventArgs* args, BridgeHost& host, BridgeHost::ReplyFn reply) {
    // Only the page served from our own origin speaks to the core: the source's origin must be
    // exactly ours, not merely start with it.
    LPWSTR source = nullptr;
    if (FAILED(args->get_Source(&source))) return false;
    if (!is_on_origin(take_co_string(source), kWebView2PageOrigin)) return false;
    platform::win32::CoTaskMemory<wchar_t> text;
    if (FAILED(args->TryGetWebMessageAsString(text.put()))) return false;
    std::string message = take_co_string(text.release());
    LPWSTR json = nullptr;
    const bool has_json = SUCCEEDED(args->get_WebMessageAsJson(&json));
    const std::string json_text = take_co_string(json);  // frees it, whatever the answer
    if (has_json && json_string_holds_nul(json_text)) message.push_back('\0');
    host.handle_message(std::move(message), std::move(reply));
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
