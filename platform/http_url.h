// No OS code: reading and vetting the addresses the HTTP client may request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace korvane::platform {

struct HttpUrl {
    bool secure = true;  // https
    std::string host;    // lower case; an IPv6 address without its brackets
    std::uint16_t port = 443;
    std::string target;  // path and query, "/" at least; the fragment is dropped
};

// 127.0.0.0/8 written as four decimal numbers, "::1" and "localhost" (any case).
bool is_loopback_host(std::string_view host);

// "https://host[:port][/path][?query][#fragment]", or "http://..." when the host is a loopback
// address: everything else goes over TLS. User names in the address are refused. The refusal
// is a sentence such as "only https addresses are allowed: http://example.com/".
Result<HttpUrl, std::string> parse_http_url(std::string_view url);

}  // namespace korvane::platform
