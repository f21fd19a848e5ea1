/*
 * Checks how page_path turns a full address into the path to serve, and how that path then fares
 * in find_asset. page_path yields nothing for an address off the origin, and otherwise drops the
 * query and fragment and leaves percent escapes undecoded. The second test chains both calls, so a
 * refusal may come from either step.
 */
#include "shell/page_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "shell/assets.h"
#include "shell/page_origin.h"

namespace korvane::shell {
namespace {

TEST(PagePath, TakesThePathOfAddressesOnTheOriginOnly) {
    struct Case {
        std::string_view uri;
        std::optional<std::string_view> path;
    };
    // An origin with no path gives "/", also when a query follows directly. The "%2e%2e" case must
    // come back still encoded, so that the asset lookup sees what was sent.
    const Case cases[] = {
        {"https://korvane.invalid", "/"},
        {"https://korvane.invalid/", "/"},
        {"https://korvane.invalid?x=1", "/"},
        {"https://korvane.invalid/#token=abc", "/"},
        {"https://korvane.invalid/index.html?v=2#top", "/index.html"},
        {"https://korvane.invalid/assets/%2e%2e/x.js?a", "/assets/%2e%2e/x.js"},
        {"https://korvane.invalid.evil.com/index.html", std::nullopt},
        {"https://korvane.invalid:8443/index.html", std::nullopt},
        {"https://user@korvane.invalid/index.html", std::nullopt},
        {"http://korvane.invalid/index.html", std::nullopt},
        {"https://example.com/https://korvane.invalid/", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(page_path(c.uri, kWebView2PageOrigin), c.path) << c.uri;
}

TEST(PagePath, TheWindowsPageServesTheSameFilesAndRefusesTheSameTraversals) {
    // The WebView2 window answers page_path + find_asset, as the other shells answer find_asset.
    const auto asset_for = [](std::string_view uri) {
        const auto path = page_path(uri, kWebView2PageOrigin);
        // An address off the origin ends here and never reaches the asset lookup.
        return path ? find_asset(*path) : std::nullopt;
    };
    const auto index = asset_for("https://korvane.invalid/");
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->mime_type, "text/html; charset=utf-8");
    EXPECT_NE(index->body.find("<html"), std::string_view::npos);
    // These addresses are all on the origin, so page_path gives a path for each and find_asset has
    // to refuse it.
    for (std::string_view uri : {"https://korvane.invalid/../index.html", "https://korvane.invalid/%2e%2e/index.html",
                                 "https://korvane.invalid/assets%2findex.html", "https://korvane.invalid/\\index.html",
                                 "https://korvane.invalid/C:/Windows/win.ini", "https://korvane.invalid//index.html",
                                 "https://korvane.invalid/missing.js"}) {
        EXPECT_FALSE(asset_for(uri).has_value()) << uri;
    }
}

}  // namespace
}  // namespace korvane::shell
