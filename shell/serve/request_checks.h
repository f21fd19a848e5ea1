// No OS code: what serve mode checks on every request before serving it.
#pragma once

#include <optional>
#include <string_view>

namespace korvane::shell::serve {

// The Host header must name the loopback address we bound and our port: "127.0.0.1:<port>" or
// "localhost:<port>" (any case). Anything else, for instance a DNS-rebound name, is refused.
bool host_allowed(std::string_view host, int port);

// A request with no Origin (top-level navigation, same-origin GET) passes; one with an Origin
// passes only when it is this server, "http://127.0.0.1:<port>" or "http://localhost:<port>".
bool origin_allowed(std::optional<std::string_view> origin, int port);

// Compares the launch token without an early exit, so timing tells nothing about the prefix.
bool token_matches(std::string_view given, std::string_view expected);

// The path of a request target as received: query and fragment cut off, nothing decoded.
std::string_view target_path(std::string_view target);

}  // namespace korvane::shell::serve
