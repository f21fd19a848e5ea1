// No OS code: the strict unsigned decimal reader shared by the registry writer and the build check.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane::text {

// One optional "+", then one or more ASCII digits and nothing else; leading zeros are allowed,
// white space and "-" are not. Fails above `max`.
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text, std::uint64_t max);

// The same shape in base 16 (digits of either case).
std::optional<std::uint64_t> parse_unsigned_hex(std::string_view text, std::uint64_t max);

}  // namespace korvane::text
