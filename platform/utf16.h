// No OS code: UTF-8 <-> UTF-16 conversion used by both hosts and by the registry writer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

// Invalid UTF-8 sequences become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);
// Appends one code point (at most U+10FFFF) as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// REG_SZ data as Windows stores it: UTF-16LE with its terminating NUL.
std::vector<std::uint8_t> reg_sz_bytes(std::string_view text);
// The text of REG_SZ / REG_EXPAND_SZ data: up to the first NUL (or the end when unterminated);
// an odd trailing byte is ignored.
std::string reg_sz_text(std::span<const std::uint8_t> data);

}  // namespace korvane::platform

namespace korvane::platform {

// REG_MULTI_SZ data: each string with its NUL, then one more NUL.
std::vector<std::uint8_t> reg_multi_sz_bytes(const std::vector<std::string>& items);
// The strings of REG_MULTI_SZ data, up to the empty string that ends the list.
std::vector<std::string> reg_multi_sz_items(std::span<const std::uint8_t> data);

}  // namespace korvane::platform
