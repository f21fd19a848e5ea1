// Where the web view keeps its profile, also when a standard user elevated Korvane with an
// administrator's password (the web view must get a folder both accounts can use).
#ifdef KORVANE_HAS_WEBVIEW2

#include "shell/webview2/data_folder.h"

#include <gtest/gtest.h>

namespace korvane::shell::webview2 {
namespace {

using Path = std::filesystem::path;

TEST(WebView2DataFolder, TheSignedInUsersFolderWhenAnotherAccountElevatedKorvane) {
    const Path admin = "C:\\Users\\Admin\\AppData\\Local";
    const Path bob = "C:\\Users\\Bob\\AppData\\Local";
    const platform::SessionUsers same{"PC\\Bob", "PC\\Bob", true, bob};
    const platform::SessionUsers other{"PC\\Admin", "PC\\Bob", false, bob};
    const platform::SessionUsers other_unknown_folder{"PC\\Admin", "PC\\Bob", false, std::nullopt};
    struct Case {
        const char* situation;
        std::optional<Path> own;
        std::optional<platform::SessionUsers> users;
        std::optional<Path> expected;
    };
    const Case cases[] = {
        {"the signed-in user elevated", bob, same, bob / "Korvane" / "WebView"},
        {"an administrator's password elevated a standard user", admin, other, bob / "Korvane" / "WebView"},
        {"the signed-in user's folder cannot be found", admin, other_unknown_folder, admin / "Korvane" / "WebView"},
        {"no session user can be read", admin, std::nullopt, admin / "Korvane" / "WebView"},
        {"no LOCALAPPDATA of its own", std::nullopt, same, bob / "Korvane" / "WebView"},
        {"nothing known", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        EXPECT_EQ(web_view_data_folder(c.own, c.users), c.expected);
    }
}

}  // namespace
}  // namespace korvane::shell::webview2

#endif  // KORVANE_HAS_WEBVIEW2
