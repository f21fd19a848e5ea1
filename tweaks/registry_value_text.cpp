// No OS code: value text conversion for the registry writer.
#include "tweaks/registry_value_text.h"

#include <limits>
#include <string>

#include "core/text/decimal.h"
#include "platform/registry.h"
#include "platform/utf16.h"

namespace korvane::tweaks {
namespace {

namespace reg_type = platform::registry::type;

// Takes the lowest byte first by shifting 8 bits further each round: 258 with size 4 gives 02 01
// 00 00. Bytes above `size` are dropped, so callers must bound the value first.
std::vector<std::uint8_t> little_endian(std::uint64_t value, int size) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return bytes;
}

// Length in bytes of a Unicode white-space character at the start (or, with `at_end`, the end)
// of `text`; 0 when there is none.
std::size_t white_space_length(std::string_view text, bool at_end) {
    static constexpr std::string_view kMultiByte[] = {
        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
        "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
        "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
        "\xE3\x80\x80"};
    if (text.empty()) return 0;
    const char edge = at_end ? text.back() : text.front();
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    if (edge == ' ' || (edge >= '\t' && edge <= '\r')) return 1;
    for (std::string_view space : kMultiByte) {
        // Compares whole UTF-8 sequences, so trimming never cuts a character in half.
        if (at_end ? text.ends_with(space) : text.starts_with(space)) return space.size();
    }
    return 0;
}

// Strips one character per step from each end until the length comes back as 0. The result is a
// view into the caller's text and must not outlive it.
std::string_view trim_white_space(std::string_view text) {
    while (std::size_t n = white_space_length(text, false)) text.remove_prefix(n);
    while (std::size_t n = white_space_length(text, true)) text.remove_suffix(n);
    return text;
}

bool is_separator(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == ',' || c == ';';
}

// The prefix picks the base: "0x10" is 16, while "10" is ten. Values above 255 are refused in both
// bases, so the narrowing casts lose nothing.
std::optional<std::uint8_t> parse_byte(std::string_view piece) {
    if (piece.starts_with("0x") || piece.starts_with("0X")) {
        std::string_view digits = piece;
        while (digits.starts_with("0x")) digits.remove_prefix(2);
        while (digits.starts_with("0X")) digits.remove_prefix(2);
        const auto value = text::parse_unsigned_hex(digits, 255);
        if (!value) return std::nullopt;
        return static_cast<std::uint8_t>(*value);
    }
    const auto value = text::parse_unsigned_decimal(piece, 255);
    if (!value) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

// Splits at separators and parses each piece: "1, 0x1F;3" gives 01 1F 03. One bad piece fails the
// whole list, while blank text gives an empty list and no error.
Result<std::vector<std::uint8_t>, std::string> parse_byte_list(std::string_view value) {
    const std::string_view text = trim_white_space(value);
    std::vector<std::uint8_t> bytes;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && !is_separator(text[end])) ++end;
        // Two separators in a row, as in ", ", leave an empty piece between them, which is
        // skipped.
        if (end > start) {
            const std::string_view piece = text.substr(start, end - start);
            const auto byte = parse_byte(piece);
            if (!byte) return fail("Bad Binary byte: " + std::string(piece));
            bytes.push_back(*byte);
        }
        // Steps over the separator. After the last piece this lands one past the end, which the
        // loop condition allows for.
        start = end + 1;
    }
    return bytes;
}

}  // namespace

// Type words are compared exactly, so "dword" falls through to the last error. Only Binary text is
// trimmed here; the other types pass their text on as given.
Result<RegistryData, std::string> convert_value_text(std::string_view value, std::string_view type) {
    if (type == "String" || type == "ExpandString") {
        return RegistryData{reg_type::kSz, platform::reg_sz_bytes(value)};
    }
    if (type == "DWord") {
        // The limit makes the number fit the four bytes written below: 4294967295 becomes FF FF FF
        // FF, and anything larger is an error instead of being cut down.
        const auto number = text::parse_unsigned_decimal(value, std::numeric_limits<std::uint32_t>::max());
        if (!number) return fail("Bad DWord: " + std::string(value));
        return RegistryData{reg_type::kDword, little_endian(*number, 4)};
    }
    if (type == "QWord") {
        const auto number = text::parse_unsigned_decimal(value, std::numeric_limits<std::uint64_t>::max());
        if (!number) return fail("Bad QWord: " + std::string(value));
        return RegistryData{reg_type::kQword, little_endian(*number, 8)};
    }
    if (type == "Binary") {
        auto bytes = parse_byte_list(value);
        // The message already names the offending piece, so it goes up unchanged.
        if (!bytes) return fail(std::move(bytes).error());
        return RegistryData{reg_type::kBinary, std::move(bytes).value()};
    }
    return fail("Unsupported type: " + std::string(type));
}

}  // namespace korvane::tweaks
