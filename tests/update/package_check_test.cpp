// The update manifest's reading and the update package's signature rules.
#include <gtest/gtest.h>

#include "services/update/manifest.h"
#include "services/update/package_signature.h"

namespace korvane::services::update {
namespace {


// The tests pass the platform key in by hand, so their results don't depend on the machine that
// runs them. The key also appears inside several expected error texts below, so changing it means
// changing those too.
constexpr std::string_view kPlatform = "windows-x86_64";

// In the first manifest the top level, the linux entry and the windows entry all carry different
// urls and signatures, so the two values read back show which one was chosen. Version, notes and
// date exist only at the top level and are still taken from there.
TEST(UpdateManifestTest, TakesThisPlatformsEntryOrTheTopLevelOne) {
    const auto from_platforms = read_manifest_text(R"({
        "version": "0.2.0", "notes": "Fixes.", "pub_date": "2025-01-01T00:00:00Z", "url": "https://x/top",
        "signature": "top",
        "platforms": {"linux-x86_64": {"url": "https://x/linux", "signature": "l"},
                      "windows-x86_64": {"url": "https://x/win", "signature": "w"}}})",
                                                   kPlatform);
    ASSERT_TRUE(from_platforms) << from_platforms.error();
    EXPECT_EQ(from_platforms->version, "0.2.0");
    EXPECT_EQ(from_platforms->notes, "Fixes.");
    EXPECT_EQ(from_platforms->pub_date, "2025-01-01T00:00:00Z");
    EXPECT_EQ(from_platforms->url, "https://x/win");
    EXPECT_EQ(from_platforms->signature, "w");

    // Without "platforms" the top-level url and signature are used. A null "notes" and a missing
    // "pub_date" both read as empty text, while notes of another type, such as the array in the
    // next test, are refused.
    const auto top_level = read_manifest_text(R"({"version": "0.2.0", "url": "https://x/top", "signature": "t",
                                                   "notes": null})",
                                              kPlatform);
    ASSERT_TRUE(top_level) << top_level.error();
    EXPECT_EQ(top_level->url, "https://x/top");
    EXPECT_EQ(top_level->notes, "");
    EXPECT_EQ(top_level->pub_date, "");
}

// Each text has one defect, and the reader must name exactly that one. The reasons are compared in
// full, so rewording an error message means editing this table as well.
TEST(UpdateManifestTest, RefusesManifestsThatOfferNothingUsable) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"[]", "the manifest is not a JSON object"},
        {"{", "the manifest is not JSON"},
        // Deeper than any manifest, refused before it is parsed.
        {R"({"version": "0.2.0", "url": "https://x", "signature": "s", "notes": [[[[[[[[]]]]]]]]})",
         "the manifest nests deeper than 8 levels"},
        {R"({"url": "https://x", "signature": "s"})", "the manifest has no \"version\""},
        {R"({"version": 2, "url": "https://x", "signature": "s"})", "\"version\" in the manifest is not a string"},
        {R"({"version": "0.2.0-rc1", "url": "https://x", "signature": "s"})",
         "the manifest's version \"0.2.0-rc1\" is not a version number"},
        {R"({"version": "0.2.0", "signature": "s"})", "the manifest has no \"url\""},
        {R"({"version": "0.2.0", "url": "https://x"})", "the manifest has no \"signature\""},
        {R"({"version": "0.2.0", "notes": [], "url": "https://x", "signature": "s"})",
         "\"notes\" in the manifest is not a string"},
        // "platforms" wins over the top level, so another platform's entry is no fallback.
        {R"({"version": "0.2.0", "url": "https://x", "signature": "s",
             "platforms": {"linux-x86_64": {"url": "https://x", "signature": "s"}}})",
         "the manifest has no entry for windows-x86_64"},
        {R"({"version": "0.2.0", "platforms": {"windows-x86_64": {"url": "https://x"}}})",
         "the entry for windows-x86_64 has no \"signature\""},
        {R"({"version": "0.2.0", "platforms": {"windows-x86_64": "https://x"}})",
         "the manifest's entry for windows-x86_64 is not an object"},
        {R"({"version": "0.2.0", "platforms": []})", "\"platforms\" in the manifest is not an object"},
    };
    for (const auto& c : cases) {
        const auto read = read_manifest_text(c.text, kPlatform);
        // This stops the test at the first manifest that is accepted, since there would be no
        // error to read on the next line.
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error(), c.reason) << c.text;
    }
}

// Tampered packages and signatures: tests/tamper/signature_tamper_test.cpp.

TEST(UpdatePackageSignatureTest, TheVersionMustBeAWordOfTheTrustedComment) {
    // The wanted word has to match from start to end, with spaces or tabs as separators.
    // "version:0.2.00" begins with "version:0.2.0" but runs on, and "oldversion:0.2.0" only ends
    // with it, so neither counts. Case matters too. A later word may match after an earlier one
    // names another version, as in the last true case.
    const struct {
        const char* comment;
        bool names;
    } cases[] = {
        {"version:0.2.0", true},
        {"timestamp:1700000000\tfile:KorvaneSetup.exe\tversion:0.2.0", true},
        {"version:0.2.0 prehashed", true},
        {"version:0.2.00", false},
        {"version:0.2.0.1", false},
        {"oldversion:0.2.0", false},
        {"version: 0.2.0", false},
        {"Version:0.2.0", false},
        {"version:0.1.0 then version:0.2.0x", false},
        {"version:0.1.0 then version:0.2.0", true},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(comment_names_version(c.comment, "0.2.0"), c.names) << c.comment;
    // An empty version is refused although "version:" followed by nothing would equal the comment
    // exactly; otherwise a missing version could pass as named.
    EXPECT_FALSE(comment_names_version("version:", ""));
}

}  // namespace
}  // namespace korvane::services::update
