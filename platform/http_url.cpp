// No OS code: reading and vetting the addresses the HTTP client may request.
#include "platform/http_url.h"

#include <algorithm>
#include <cctype>

#include <optional>

namespace korvane::platform {
namespace {

// Splits a web address into scheme, host, port and target, and refuses what the client may not
// request. parse_http_url settles the scheme first, drops the fragment, then separates the target
// from the authority, which yields host and port. The loopback rule for http comes last because it
// needs the finished host. Each refusal is a reason followed by the address as given.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// One to five ASCII digits and nothing else, at most `max`.
std::optional<unsigned> small_decimal(std::string_view text, unsigned max) {
    // Five digits keep the value at 99999 or less, so it cannot overflow before the range check.
    // Leading zeros pass: "00080" reads as 80.
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

bool is_ipv4_loopback(std::string_view host) {
    int parts = 0;
    bool first_is_127 = false;
    while (true) {
        const std::size_t dot = host.find('.');
        const std::string_view part = host.substr(0, dot);
        const auto value = part.size() <= 3 ? small_decimal(part, 255) : std::nullopt;
        if (!value) return false;
        if (parts == 0) first_is_127 = *value == 127;
        ++parts;
        // Must come before the step below: npos + 1 wraps to 0, which would remove nothing and
        // loop forever on the last part.
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    return parts == 4 && first_is_127;
}

}  // namespace

// Takes an IPv6 host without brackets and compares text only, so "::1" matches but a longer
// spelling of the same address does not.
bool is_loopback_host(std::string_view host) {
    const std::string name = lower(host);
    return name == "localhost" || name == "::1" || is_ipv4_loopback(name);
}

Result<HttpUrl, std::string> parse_http_url(std::string_view url) {
    const auto refuse = [&](std::string_view why) { return fail(std::string(why) + ": " + std::string(url)); };

    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return refuse("not a web address");
    HttpUrl parsed;
    const std::string scheme = lower(url.substr(0, scheme_end));
    if (scheme == "https") {
        parsed.secure = true;
        parsed.port = 443;
    } else if (scheme == "http") {
        parsed.secure = false;
        parsed.port = 80;
    } else {
        return refuse("only https addresses are allowed");
    }

    std::string_view rest = url.substr(scheme_end + 3);
    // Cut before the target is looked for, so a slash or question mark inside the fragment does
    // not count.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    const std::size_t target_start = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, target_start);
    parsed.target = target_start == std::string_view::npos ? "/" : std::string(rest.substr(target_start));
    // A query straight after the host still needs a path: "?x=1" becomes "/?x=1".
    if (parsed.target.front() == '?') parsed.target.insert(0, "/");
    if (parsed.target.find_first_of(" \t\r\n") != std::string::npos) return refuse("white space in a web address");

    if (authority.find('@') != std::string_view::npos) return refuse("user names in web addresses are not allowed");
    std::string_view port_text;
    // Brackets keep an IPv6 address's colons apart from the port's: "[::1]:8080" gives host "::1"
    // and port text "8080".
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return refuse("not a web address");
        parsed.host = lower(authority.substr(1, close - 1));
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return refuse("not a web address");
            port_text = after.substr(1);
            if (port_text.empty()) return refuse("not a web address");
        }
    } else {
        // An IPv6 address without brackets splits at its first colon; "::1" leaves an empty host,
        // refused below.
        const std::size_t colon = authority.find(':');
        parsed.host = lower(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            port_text = authority.substr(colon + 1);
            if (port_text.empty()) return refuse("not a web address");
        }
    }
    if (parsed.host.empty() || parsed.host.find_first_of(" \t\r\n/\\") != std::string::npos) {
        return refuse("not a web address");
    }
    // Empty here means no port was written, since a bare colon was refused above, so the scheme's
    // default stays.
    if (!port_text.empty()) {
        const auto port = small_decimal(port_text, 65535);
        if (!port || *port == 0) return refuse("not a valid port in web address");
        parsed.port = static_cast<std::uint16_t>(*port);
    }
    if (!parsed.secure && !is_loopback_host(parsed.host)) {
        return refuse("only https addresses are allowed (http only on this computer's loopback addresses)");
    }
    return parsed;
}

}  // namespace korvane::platform
