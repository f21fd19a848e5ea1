// No OS code: standard base64 (RFC 4648 alphabet, with padding).
#include "core/text/base64.h"

#include <array>
#include <cstdint>

namespace korvane::text {
namespace {

// Both directions go through a 24-bit group, which holds either three bytes or four 6-bit digits,
// highest first. The decoding table is computed from the same alphabet at compile time, so the two
// cannot drift apart. Decoding is strict: a wrong length, a foreign character or misplaced padding
// gives nullopt, never partial output.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters outside the alphabet stay at -1, '=' among them, so padding anywhere but at the end
// is refused as a bad digit.
constexpr std::array<std::int8_t, 256> decoding_table() {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr auto kDecoding = decoding_table();

}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        const std::uint32_t group = static_cast<unsigned char>(bytes[at]) << 16 |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8 |
                                    static_cast<unsigned char>(bytes[at + 2]);
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += kAlphabet[group >> 6 & 63];
        out += kAlphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - at;
    if (rest > 0) {
        // A single byte "M" (0x4D) yields digits 19 and 16, so "TQ==".
        std::uint32_t group = static_cast<unsigned char>(bytes[at]) << 16;
        if (rest == 2) group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += rest == 2 ? kAlphabet[group >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // The length is a non-zero multiple of 4 here, so the index size - 2 is valid.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;

    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        const std::size_t digits = last ? 4 - padding : 4;
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            std::int8_t value = 0;
            if (i < digits) {
                value = kDecoding[static_cast<unsigned char>(text[at + i])];
                if (value < 0) return std::nullopt;
            }
            group = group << 6 | static_cast<std::uint32_t>(value);
        }
        // Bits the padding leaves unused must be zero.
        if (padding == 2 && last && (group & 0xFFFF) != 0) return std::nullopt;
        // "TWE=" decodes to "Ma", but "TWF=" leaves bit 6 set and is refused, so each byte string
        // has one accepted spelling.
        if (padding == 1 && last && (group & 0xFF) != 0) return std::nullopt;
        out += static_cast<char>(group >> 16 & 0xFF);
        if (digits > 2) out += static_cast<char>(group >> 8 & 0xFF);
        if (digits > 3) out += static_cast<char>(group & 0xFF);
    }
    return out;
}

}  // namespace korvane::text
