// No OS code: standard base64 (RFC 4648 alphabet, with padding), as minisign writes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::text {

std::string base64_encode(std::string_view bytes);

// Strict: the length is a multiple of 4, only the standard alphabet, at most two "=" and only at
// the end, and the unused bits of the last character are zero (so each text has one reading).
// No white space is skipped.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace korvane::text
