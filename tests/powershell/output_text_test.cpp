// Decoding and trimming of script output.
#include "core/powershell/output_text.h"

#include <gtest/gtest.h>

namespace korvane::powershell {
namespace {

constexpr const char* kFffd = "\xEF\xBF\xBD";

struct DecodeCase {
    std::string bytes;
    std::string lossy;
};

TEST(PowerShellOutputTextTest, InvalidSequencesBecomeOneReplacementEachAndFailStrictDecoding) {
    const std::string r = kFffd;
    const DecodeCase cases[] = {
        {"plain", "plain"},
        {"\xF0\x9F\x8E\xAE caf\xC3\xA9 \xEF\xBF\xBD", "\xF0\x9F\x8E\xAE caf\xC3\xA9 \xEF\xBF\xBD"},
        {"a\xFF" "b", "a" + r + "b"},
        {"\xE2\x82", r},                         // truncated: one replacement for the whole start
        {"\xE2\x82" "A", r + "A"},
        {"\xC0\xAF", r + r},                     // overlong lead bytes are never valid
        {"\xED\xA0\x80", r + r + r},             // an encoded surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},     // above U+10FFFF
        {"\x80", r},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_lossy(c.bytes), c.lossy) << c.bytes;
        const bool valid = c.lossy == c.bytes;
        EXPECT_EQ(decode_strict(c.bytes).has_value(), valid) << c.bytes;
    }
}

TEST(PowerShellOutputTextTest, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"  42 \n", "42"},
        {" \t\r\n\v\f", ""},
        {"", ""},
        {"a b\nc", "a b\nc"},
        {"\xC2\xA0x\xE3\x80\x80", "x"},                 // no-break space, ideographic space
        {"\xE2\x80\xA8x\xE2\x80\x8A", "x"},             // line separator, hair space
        {"x\xE2\x80\x8B", "x\xE2\x80\x8B"},             // zero-width space is not white space
        {"\xC3\xA9\xC2\x85", "\xC3\xA9"},               // next line (U+0085)
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim_white_space(text), trimmed) << text;
}

}  // namespace
}  // namespace korvane::powershell
