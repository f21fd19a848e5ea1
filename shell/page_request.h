// No OS code: which embedded file an address on the window's origin asks for.
#pragma once

#include <optional>
#include <string_view>

namespace korvane::shell {

// The raw path of `uri` when it is on exactly `origin` (see is_on_origin): what follows the
// origin up to the first "?" or "#", and "/" when that is empty. nullopt for any other origin.
// The path is not decoded: find_asset refuses every encoded or unusual form itself.
std::optional<std::string_view> page_path(std::string_view uri, std::string_view origin);

}  // namespace korvane::shell
