// No OS code: bytes as lower-case hexadecimal text.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace korvane::services::usage_ping {

// Writes the high four bits of each byte first, so 0x0A becomes "0a". The text is exactly twice as
// long as the input, and empty for none.
inline std::string lower_hex(std::span<const std::byte> bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::byte byte : bytes) {
        const auto value = std::to_integer<unsigned>(byte);
        text += kDigits[value >> 4];
        text += kDigits[value & 0xF];
    }
    return text;
}

}  // namespace korvane::services::usage_ping
