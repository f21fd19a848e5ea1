// No OS code: UTF-8 checking, lossy decoding and white-space trimming for script output.
#include "core/powershell/output_text.h"

namespace korvane::powershell {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

unsigned char byte_at(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

// The length of the valid UTF-8 sequence at text[i], or 0 when it is invalid. On 0, `valid_prefix`
// is the length of the longest start of a sequence (at least 1): the bytes one U+FFFD replaces.
std::size_t sequence_length(std::string_view text, std::size_t i, std::size_t& valid_prefix) {
    const unsigned char lead = byte_at(text, i);
    valid_prefix = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // range of the second byte, narrowed to exclude overlong forms,
    unsigned char high = 0xBF;  // surrogates and code points above U+10FFFF
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= text.size()) return 0;
        const unsigned char c = byte_at(text, i + k);
        const bool in_range = k == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
        if (!in_range) return 0;
        valid_prefix = k + 1;
    }
    return length;
}

// The length of the white-space character starting at text[i], or 0.
std::size_t white_space_at(std::string_view text, std::size_t i) {
    const std::string_view rest = text.substr(i);
    const unsigned char c = byte_at(text, i);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    // U+0085, U+00A0
    if (rest.starts_with("\xC2\x85") || rest.starts_with("\xC2\xA0")) return 2;
    if (rest.size() < 3) return 0;
    // U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000
    if (rest.starts_with("\xE1\x9A\x80") || rest.starts_with("\xE3\x80\x80")) return 3;
    if (rest.starts_with("\xE2\x80")) {
        const unsigned char last = byte_at(rest, 2);
        if (last <= 0x8A || last == 0xA8 || last == 0xA9 || last == 0xAF) return 3;
    }
    if (rest.starts_with("\xE2\x81\x9F")) return 3;
    return 0;
}

// The length of the white-space character ending just before `end`, or 0.
std::size_t white_space_before(std::string_view text, std::size_t end) {
    // Step back to the lead byte of the last character.
    std::size_t start = end - 1;
    while (start > 0 && (byte_at(text, start) & 0xC0) == 0x80 && end - start < 4) --start;
    const std::size_t length = white_space_at(text, start);
    return length == end - start ? length : 0;
}

}  // namespace

std::string decode_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t valid_prefix = 0;
        const std::size_t length = sequence_length(bytes, i, valid_prefix);
        if (length == 0) {
            text += kReplacement;
            i += valid_prefix;
        } else {
            text.append(bytes.substr(i, length));
            i += length;
        }
    }
    return text;
}

std::optional<std::string> decode_strict(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t valid_prefix = 0;
        const std::size_t length = sequence_length(bytes, i, valid_prefix);
        if (length == 0) return std::nullopt;
        i += length;
    }
    return std::string(bytes);
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t length = white_space_at(text, begin);
        if (length == 0) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t length = white_space_before(text, end);
        if (length == 0) break;
        end -= length;
    }
    return text.substr(begin, end - begin);
}

}  // namespace korvane::powershell
