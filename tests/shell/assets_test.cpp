/*
 * Checks the lookup that serves the embedded page by path. Each embedded file must be found under
 * its exact path, "/" must give the same page as "/index.html", and near misses must find nothing,
 * since paths are matched as they stand without decoding or normalising. The MIME type is tested
 * on its own, from the path's extension alone.
 */
#include "shell/assets.h"

#include <gtest/gtest.h>

#include "shell/embedded_page.h"

namespace korvane::shell {
namespace {

TEST(Assets, TheRootAndEveryEmbeddedFileAreServedExactly) {
    const auto index = find_asset("/");
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->mime_type, "text/html; charset=utf-8");
    EXPECT_NE(index->body.find("<div id=\"app\">"), std::string_view::npos);
    EXPECT_EQ(find_asset("/index.html")->body, index->body);

    const auto files = embedded_page_files();
    ASSERT_GE(files.size(), 3u) << "the page, its script and its style sheet";
    for (const EmbeddedFile& file : files) {
        const auto found = find_asset(file.path);
        ASSERT_TRUE(found.has_value()) << file.path;
        // Comparing the data pointers, not the text, requires the asset to be a view of the
        // embedded bytes themselves and not a copy.
        EXPECT_EQ(found->body.data(), file.body.data()) << file.path;
    }
    // The embedded table has to stay in ascending order of path.
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end(),
                               [](const auto& a, const auto& b) { return a.path < b.path; }));
}

TEST(Assets, AnythingButAnExactEmbeddedPathIsNotFound) {
    // The script's real name, so that each refusal below is one step away from a hit.
    std::string script;
    // The script's name is taken from the embedded files, so the test does not depend on what the
    // build called it.
    for (const EmbeddedFile& file : embedded_page_files()) {
        if (file.path.ends_with(".js")) script = std::string(file.path);
    }
    ASSERT_FALSE(script.empty());
    const std::string name = script.substr(script.rfind('/') + 1);
    // The NUL case passes its length, 15, because the string would otherwise end after
    // "/index.html" and be a hit.
    const std::string refused[] = {
        "",
        "index.html",
        "//index.html",
        "/./index.html",
        "/assets/../index.html",
        "/assets/./" + name,
        "/assets//" + name,
        "/..",
        "/../index.html",
        "/%2e%2e/index.html",
        "/%2E%2E/index.html",
        "/assets%2f" + name,
        "/assets%2F" + name,
        "/assets%5c" + name,
        "/assets\\" + name,
        "\\index.html",
        "/index.html%00",
        std::string("/index.html\0.js", 15),
        "/index%2ehtml",
        "C:/index.html",
        "/C:/index.html",
        "/INDEX.HTML",
        "/index.html/",
        "/assets/",
        "/assets",
        script + "?v=1",
        "/index.html ",
    };
    for (const std::string& path : refused) EXPECT_FALSE(find_asset(path).has_value()) << path;
    // The unchanged path still hits, so the refusals above come from the alterations and not from
    // a wrong name.
    EXPECT_TRUE(find_asset(script).has_value());
}

TEST(Assets, MimeTypesFollowTheExtension) {
    // The last dot of the last path segment counts: "/archive.tar.gz" is looked up as gz, which is
    // unknown, and the dot in "/assets.js/file" belongs to a folder.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/a-1.js", "text/javascript; charset=utf-8"},
        {"/assets/a.css", "text/css; charset=utf-8"},
        {"/logo.svg", "image/svg+xml; charset=utf-8"},
        {"/catalogue.json", "application/json; charset=utf-8"},
        {"/robots.txt", "text/plain; charset=utf-8"},
        {"/icon.png", "image/png"},
        {"/favicon.ico", "image/x-icon"},
        {"/assets/font.woff2", "font/woff2"},
        {"/README", "application/octet-stream"},
        {"/archive.tar.gz", "application/octet-stream"},
        {"/assets.js/file", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for(path), type) << path;
}

}  // namespace
}  // namespace korvane::shell
