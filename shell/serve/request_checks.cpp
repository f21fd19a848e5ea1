// No OS code: what serve mode checks on every request before serving it.
#include "shell/serve/request_checks.h"

#include <cctype>
#include <string>

namespace korvane::shell::serve {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool host_allowed(std::string_view host, int port) {
    const std::string suffix = ":" + std::to_string(port);
    return equals_ignoring_case(host, "127.0.0.1" + suffix) || equals_ignoring_case(host, "localhost" + suffix);
}

bool origin_allowed(std::optional<std::string_view> origin, int port) {
    if (!origin) return true;
    const std::string suffix = ":" + std::to_string(port);
    return equals_ignoring_case(*origin, "http://127.0.0.1" + suffix) ||
           equals_ignoring_case(*origin, "http://localhost" + suffix);
}

bool token_matches(std::string_view given, std::string_view expected) {
    // The length is no secret (it is fixed); only the bytes are compared in constant time.
    if (given.size() != expected.size() || expected.empty()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    }
    return difference == 0;
}

std::string_view target_path(std::string_view target) {
    return target.substr(0, target.find_first_of("?#"));
}

}  // namespace korvane::shell::serve
