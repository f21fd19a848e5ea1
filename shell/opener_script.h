// No OS code: the link script the native windows inject into the page at document start.
#pragma once

#include <string_view>

namespace korvane::shell {

// On a primary-button click (no Meta or Alt, not already handled) on an anchor found on the
// event's composed path that has an address whose scheme is http:, https:, mailto: or tel:, and
// that either leads away from the page's origin or opens a new context (target "_blank", or Ctrl
// or Shift held), the script cancels the web view's own navigation and sends the shell operation
// open_url with the address, so the desktop's default handler opens it. Every other click is left
// alone: a link within the page's origin navigates as usual. The windows refuse any navigation off
// the page's origin that still reaches the web view (a script setting location, say).
//
// It posts straight to the window's message channel (WebKit's "korvane" handler or WebView2's
// chrome.webview), with the request id -1 which the page's bridge client never uses, so it needs
// nothing from the page's own code. Injected as a user script, it is not subject to the page's
// Content-Security-Policy. In serve mode the page runs in an ordinary browser, which opens such
// links in a new tab of the desktop's browser by itself, so nothing is injected there.
extern const std::string_view kOpenerScript;

}  // namespace korvane::shell
