// No OS code: which embedded file an address on the window's origin asks for.
#include "shell/page_request.h"

#include "shell/page_origin.h"

namespace korvane::shell {

std::optional<std::string_view> page_path(std::string_view uri, std::string_view origin) {
    if (!is_on_origin(uri, origin)) return std::nullopt;
    std::string_view rest = uri.substr(origin.size());
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.empty()) return std::string_view("/");
    return rest;
}

}  // namespace korvane::shell
