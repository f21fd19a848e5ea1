// No OS code: the page's Content-Security-Policy, as each shell sends it.
#pragma once

#include <string>

namespace korvane::shell {

// How the page reaches the core. The native windows carry the bridge over the web view's own
// message channel (WebKit's script message handler, WebView2's web messages), which is not a
// network fetch: those pages need no connect-src source at all. Serve mode carries it over
// same-origin HTTP (POST /ipc and the /events stream).
enum class IpcChannel { WebViewMessages, SameOriginHttp };

// default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:;
// connect-src <the IPC channel only>; font-src 'self'. 'self' is whatever origin the page is
// served from (korvane://app, the WebView2 virtual https origin, http://127.0.0.1:<port>); the
// page's images are served from that same origin, so img-src needs no other asset source.
std::string content_security_policy(IpcChannel channel);

}  // namespace korvane::shell
