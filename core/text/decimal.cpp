// No OS code: strict unsigned number readers.
#include "core/text/decimal.h"

namespace korvane::text {
namespace {

// The public readers differ only in the base they hand to parse_unsigned, which folds digits in
// from left to right and gives nullopt at the first character digit_value refuses.
std::optional<unsigned> digit_value(char c, unsigned base) {
    unsigned v;
    if (c >= '0' && c <= '9') {
        v = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
        v = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
        v = static_cast<unsigned>(c - 'A' + 10);
    } else {
        return std::nullopt;
    }
    // In base 10 the letters a to f are refused here.
    if (v >= base) return std::nullopt;
    return v;
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text, unsigned base, std::uint64_t max) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Tested after the sign is dropped, so a lone "+" fails too.
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        const auto digit = digit_value(c, base);
        if (!digit) return std::nullopt;
        // Compared before multiplying: with max 255 in base 10, "256" fails at its 6, since 25 >
        // (255 - 6) / 10 = 24.
        if (value > (max - *digit) / base) return std::nullopt;
        value = value * base + *digit;
    }
    return value;
}

}  // namespace

std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text, std::uint64_t max) {
    return parse_unsigned(text, 10, max);
}

std::optional<std::uint64_t> parse_unsigned_hex(std::string_view text, std::uint64_t max) {
    return parse_unsigned(text, 16, max);
}

}  // namespace korvane::text
