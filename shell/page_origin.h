// No OS code: the one origin each native window serves the page from, and the check that a
// page address belongs to it.
#pragma once

#include <string_view>

namespace korvane::shell {

// WebKitGTK: a custom scheme that only this process answers.
inline constexpr std::string_view kWebKitPageScheme = "korvane";
inline constexpr std::string_view kWebKitPageOrigin = "korvane://app";
inline constexpr std::string_view kWebKitStartPage = "korvane://app/";

// WebView2: a virtual https host whose every request the window answers from memory. The .invalid
// top-level domain never resolves (RFC 6761), so a request that somehow escapes the window's
// filter fails instead of reaching a real server.
inline constexpr std::string_view kWebView2PageOrigin = "https://korvane.invalid";
inline constexpr std::string_view kWebView2StartPage = "https://korvane.invalid/";

// Whether `uri` is an address on exactly `origin` ("scheme://host", lower case, no port): the
// origin followed by nothing, "/", "?" or "#". A longer host ("korvane.invalid.evil.com"), a
// port, user information or another scheme is a different origin.
bool is_on_origin(std::string_view uri, std::string_view origin);

}  // namespace korvane::shell
