// Simulated host only: the usage ping, sent as the real request that Invoke-RestMethod makes.
#include <httplib.h>

#include <optional>
#include <ostream>
#include <string>

#include "services/usage_ping/ping_script.h"
#include "tools/sim-powershell/handler.h"

namespace korvane::sim_powershell {
namespace {

constexpr int kTimeoutSeconds = 10;  // the script's -TimeoutSec

struct Address {
    std::string scheme;     // "http" or "https"
    std::string authority;  // host and optional port
    std::string host;
    std::string path;
};

std::optional<Address> parse_address(std::string_view uri) {
    const std::size_t scheme_end = uri.find("://");
    if (scheme_end == std::string_view::npos) return std::nullopt;
    Address address;
    address.scheme = std::string(uri.substr(0, scheme_end));
    const std::string_view rest = uri.substr(scheme_end + 3);
    const std::size_t path_start = rest.find('/');
    address.authority = std::string(rest.substr(0, path_start));
    address.path = path_start == std::string_view::npos ? "/" : std::string(rest.substr(path_start));
    const std::string_view authority = address.authority;
    if (authority.starts_with('[')) {
        address.host = std::string(authority.substr(0, authority.find(']') + 1));
    } else {
        address.host = std::string(authority.substr(0, authority.find(':')));
    }
    if (address.host.empty() || (address.scheme != "http" && address.scheme != "https")) return std::nullopt;
    return address;
}

bool is_loopback(std::string_view host) {
    return host == "localhost" || host == "[::1]" || host.starts_with("127.");
}

bool is_ping(std::string_view script) { return services::usage_ping::read_ping_script(script).has_value(); }

// PowerShell runs the script's try/catch: whatever the service or the network does, the script
// ends quietly with 0.
int send_ping(std::string_view script, std::ostream&, std::ostream&) {
    const auto request = services::usage_ping::read_ping_script(script);
    const auto address = parse_address(request->uri);
    // Plain HTTP only to this machine, as everywhere in the product.
    if (!address || (address->scheme == "http" && !is_loopback(address->host))) return 0;
    httplib::Client client(address->scheme + "://" + address->authority);
    client.set_connection_timeout(kTimeoutSeconds);
    client.set_read_timeout(kTimeoutSeconds);
    client.set_write_timeout(kTimeoutSeconds);
    (void)client.Post(address->path, request->body, "application/json");
    return 0;
}

}  // namespace

void add_usage_ping_handlers(std::vector<Handler>& handlers) {
    handlers.push_back({"usage_ping", is_ping, send_ping});
}

}  // namespace korvane::sim_powershell
