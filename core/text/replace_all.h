// No OS code: plain substring replacement.
#pragma once

#include <string>
#include <string_view>

namespace korvane::text {

// Every occurrence of `from`, scanning left to right without re-scanning replaced text.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

}  // namespace korvane::text
