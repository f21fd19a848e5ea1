// Windows only (WebView2): what the window does with the web view's messages, navigations and
// new-window requests, and the headers it serves the page with. Apart from the window so that
// each can be checked with stand-in event arguments, without the WebView2 runtime.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <string>
#include <string_view>

#include "shell/bridge_host.h"

namespace korvane::shell::webview2 {

// Takes a string that WebView2 allocated with CoTaskMemAlloc (null is the empty string).
std::string take_co_string(LPWSTR text);

// Hands the message to `host` when its source is exactly the page's origin and it is text (the
// bridge sends nothing else); any other message is dropped unanswered. Answers whether it was
// handed on. The runtime gives the text as a C string, cut at a NUL; a message that holds a raw
// NUL (seen in its JSON form) is handed on with one, so that the host refuses it whole rather
// than reading what came before the NUL as the message.
bool receive_web_message(ICoreWebView2WebMessageReceivedEventArgs* args, BridgeHost& host, BridgeHost::ReplyFn reply);

// Cancels a navigation to anywhere but the page's origin. Links away from it reach the desktop's
// handler through the opener script, never this web view.
void decide_navigation(ICoreWebView2NavigationStartingEventArgs* args);

// No page opens a second window: the request is marked handled without one.
void refuse_new_window(ICoreWebView2NewWindowRequestedEventArgs* args);

// The response headers of every answer on the page's origin: the content type, the page's
// Content-Security-Policy, nosniff and no-store.
std::wstring page_response_headers(std::string_view content_type);

}  // namespace korvane::shell::webview2
