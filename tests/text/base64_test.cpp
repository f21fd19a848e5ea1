/*
 * Checks base64 encoding and decoding against fixed pairs in both directions, and that the decoder
 * answers nullopt for a list of texts the encoder would not produce.
 */
#include "core/text/base64.h"

#include <gtest/gtest.h>

namespace korvane::text {
namespace {

TEST(Base64Test, EncodesAndDecodesEveryPaddingLength) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [bytes, encoded] : cases) {
        EXPECT_EQ(base64_encode(bytes), encoded);
        EXPECT_EQ(base64_decode(encoded), bytes);
    }
}

TEST(Base64Test, RefusesAnythingButTheOneCanonicalSpelling) {
    // In "Zh==" the h is 33, binary 100001, so its four leftover bits are not all zero; "Zg==" is
    // the one spelling of "f".
    for (const char* text : {"Zg=", "Zg", "Zm9", "Z===", "====", "Zg==Zg==", "Zm=v", "Zm9v\n", " Zm9v", "Zm-v", "Zm_v", "Zh==", "Zm9=", "Zm8=="}) {
        EXPECT_EQ(base64_decode(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace korvane::text
