/*
 * Checks is_on_origin against the two page origins, one an https address and one a custom scheme,
 * using addresses that belong and addresses that only look alike. An address belongs when the
 * origin is followed by nothing, a slash, a question mark or a hash. Anything else after the same
 * prefix makes it foreign.
 */
#include "shell/page_origin.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane::shell {
namespace {

struct OriginCase {
    std::string uri;
    bool accepted;
};

class WebView2Origin : public testing::TestWithParam<OriginCase> {};

TEST_P(WebView2Origin, AcceptsOnlyTheExactOrigin) {
    EXPECT_EQ(is_on_origin(GetParam().uri, kWebView2PageOrigin), GetParam().accepted) << GetParam().uri;
}

// The match is textual: even :443, the default https port, is refused, because the origin is
// written without a port.
INSTANTIATE_TEST_SUITE_P(
    Addresses, WebView2Origin,
    testing::Values(OriginCase{"https://korvane.invalid/", true}, OriginCase{"https://korvane.invalid", true},
                    OriginCase{"https://korvane.invalid/index.html?x=1#top", true},
                    OriginCase{"https://korvane.invalid?x", true}, OriginCase{"https://korvane.invalid#x", true},
                    // Same prefix, another host, port, scheme or user.
                    OriginCase{"https://korvane.invalid.evil.com/", false},
                    OriginCase{"https://korvane.invalidx/", false}, OriginCase{"https://korvane.invalid:444/", false},
                    OriginCase{"https://korvane.invalid:443/", false}, OriginCase{"http://korvane.invalid/", false},
                    OriginCase{"https://korvane.invalid@evil.com/", false},
                    OriginCase{"https://evil.com/https://korvane.invalid/", false},
                    OriginCase{"https://korvane.invali/", false}, OriginCase{"", false},
                    OriginCase{"about:blank", false}));

TEST(WebKitOrigin, AcceptsTheAppSchemePagesOnly) {
    EXPECT_TRUE(is_on_origin("korvane://app/", kWebKitPageOrigin));
    EXPECT_TRUE(is_on_origin("korvane://app/index.html#x", kWebKitPageOrigin));
    EXPECT_TRUE(is_on_origin(kWebKitStartPage, kWebKitPageOrigin));
    for (const char* uri : {"korvane://apps/", "korvane://app.evil/", "korvane://app:1/", "korvane://evil/",
                            "http://app/", "file:///korvane://app/", "korvane:app/"}) {
        EXPECT_FALSE(is_on_origin(uri, kWebKitPageOrigin)) << uri;
    }
}

// Every string starts with the empty one, so a bare prefix test would accept this pair.
TEST(PageOrigin, AnEmptyOriginMatchesNothing) { EXPECT_FALSE(is_on_origin("", "")); }

}  // namespace
}  // namespace korvane::shell
