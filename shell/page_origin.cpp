// No OS code: the check that a page address belongs to the window's own origin.
#include "shell/page_origin.h"

namespace korvane::shell {

bool is_on_origin(std::string_view uri, std::string_view origin) {
    if (origin.empty() || !uri.starts_with(origin)) return false;
    if (uri.size() == origin.size()) return true;
    // What follows the host decides: a path, query or fragment keeps the origin; ".", ":", "@"
    // or anything else would make it another host, a port or user information.
    const char next = uri[origin.size()];
    return next == '/' || next == '?' || next == '#';
}

}  // namespace korvane::shell
