// No OS code: Unicode lower-casing for sorting names the way people read them.
#pragma once

#include <string>
#include <string_view>

namespace korvane::text {

// The text's code points, each replaced by its full Unicode lower-case mapping (U+0130 becomes
// "i" + U+0307; every other mapping is one code point; the final-sigma rule is not applied).
// Comparing two results compares the lower-cased UTF-8 texts byte by byte. Invalid UTF-8
// sequences become U+FFFD.
std::u32string lower_case_code_points(std::string_view utf8);

}  // namespace korvane::text
