// The catalogue in use: the registry keys a catalogue may write, the signed version that a
// refresh must carry, and the refreshed catalogue kept for the next start where only
// administrators write.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/catalogue_start.h"
#include "platform/machine_data.h"
#include "services/web_service/catalogue_store.h"
#include "tests/support/catalogue_signing.h"
#include "tests/support/loopback_service.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/signature_fixtures.h"
#include "tweaks/catalogue_in_use.h"
#include "tweaks/resolve.h"

namespace korvane::tweaks {
namespace {

namespace fs = std::filesystem;
using services::web_service::accept_signed_catalogue;
using services::web_service::catalogue_version_in;

// A key the built-in catalogue does not write. The refusal cases below add it to otherwise
// acceptable entries.
constexpr std::string_view kRunKey = "HKLM:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Starts each test from the built-in catalogue in a registry sandbox and provides the means to
// make changed copies of it and sign them with any version.
class CatalogueStoreTest : public testing::RegistrySandbox {
protected:
    void SetUp() override {
        RegistrySandbox::SetUp();
        // An empty result means the start reported no error.
        ASSERT_EQ(app::start_catalogue(), std::nullopt);
        // Kept as a shared pointer, so it still refers to the built-in catalogue after a test has
        // put another one in use.
        builtin = catalogue_in_use();
        ASSERT_GT(builtin->catalogue.ids().size(), 50u);
    }

    // The built-in catalogue's text with `change` made to it.
    std::string changed(const std::function<void(Json&)>& change) const {
        // Works on a copy, so a change made for one case cannot leak into the catalogue in use or
        // into the next case.
        Json entries = builtin->catalogue.entries();
        change(entries);
        return entries.dump();
    }
    // The version travels in the signed comment, not in the JSON, so the same text can be signed
    // as older or newer.
    std::string signed_as(const std::string& text, std::uint32_t version) const {
        return testing::sign_with_catalogue_key(text, "version:" + std::to_string(version));
    }

    std::shared_ptr<const CatalogueInUse> builtin;
    const std::string key = testing::catalogue_public_key();
};

TEST_F(CatalogueStoreTest, EveryKeyTheBuiltInCatalogueWritesIsARootAndNothingElseIs) {
    const RegistryRoots& roots = *registry_roots();
    EXPECT_TRUE(check_catalogue(builtin->catalogue, roots)) << check_catalogue(builtin->catalogue, roots).error();
    // Other spellings of a key the catalogue writes name the same key.
    ASSERT_TRUE(roots.keys().contains("hklm\\software\\policies\\microsoft\\windows\\gamedvr"));
    // The two spellings differ in the hive's short or long name, in letter case and in a trailing
    // backslash, and both must come down to the listed key.
    for (const char* path : {"HKLM:\\SOFTWARE\\Policies\\Microsoft\\Windows\\GameDVR",
                             "HKEY_LOCAL_MACHINE\\software\\policies\\microsoft\\windows\\gamedvr\\"}) {
        EXPECT_EQ(roots.refusal(path), std::nullopt) << path;
    }
    // Two kinds of refusal: a well-formed path that is not listed, and a text that is no key path
    // at all, such as one with "..", an empty part or an unknown hive.
    const std::pair<const char*, const char*> refused[] = {
        {"HKLM:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "is not one of the registry keys"},
        {"HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "is not one of the registry keys"},
        {"HKLM:\\SYSTEM\\CurrentControlSet\\Services\\LanmanServer", "is not one of the registry keys"},
        {"HKLM:\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\sethc.exe",
         "is not one of the registry keys"},
        // A subkey of a key the catalogue writes is another key.
        {"HKLM:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects",
         "is not one of the registry keys"},
        {"HKCU:\\Software\\Classes\\exefile\\shell\\open\\command", "is not one of the registry keys"},
        {"HKLM:\\SOFTWARE\\Policies\\..\\Microsoft\\Windows\\CurrentVersion\\Run", "is not a registry key path"},
        {"HKLM:\\SOFTWARE\\\\Policies", "is not a registry key path"},
        {"HKXX:\\SOFTWARE\\Policies", "is not a registry key path"},
    };
    for (const auto& [path, reason] : refused) {
        SCOPED_TRACE(path);
        const auto refusal = roots.refusal(path);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_NE(refusal->find(reason), std::string::npos) << *refusal;
    }
}

// The word must begin with "version:" and the rest must be a whole number that fits 32 bits. So
// 4294967295 is read, 4294967296 is one too many, "0.1.80" is not a whole number, and
// "subversion:3" is a different word.
TEST_F(CatalogueStoreTest, TheVersionIsTheWordAfterVersionColonInTheTrustedComment) {
    const std::pair<std::string_view, std::optional<std::uint32_t>> cases[] = {
        {"version:7", 7u},
        {"timestamp:1700000000 version:12 file:tweaks.json", 12u},
        {"version:4294967295", 4294967295u},
        {"version:4294967296", std::nullopt},
        {"version:0.1.80", std::nullopt},
        {"subversion:3", std::nullopt},
        {"version:", std::nullopt},
        {"version:-1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [comment, version] : cases) EXPECT_EQ(catalogue_version_in(comment), version) << comment;
}

TEST_F(CatalogueStoreTest, ASignedCatalogueIsTakenOnlyWhenNoOlderAndWritingOnlyTheBuiltInKeys) {
    const std::string same = builtin->catalogue.entries().dump();
    const std::uint32_t version = builtin->version;
    // The first case signs with version - 1, which on an unsigned zero would wrap round to the
    // largest version instead of an older one.
    ASSERT_GE(version, 1u);
    // Refused, and the catalogue in use stays what it was.
    const struct {
        const char* name;
        std::string catalogue;
        // Left empty, the text is signed in the loop below with a version newer than the one in
        // use.
        std::string signature;
        // Part of the expected error. An empty text is found in any string, so that case only
        // requires a refusal.
        const char* reason;
    } refusals[] = {
        {"older than the built-in one", same, signed_as(same, version - 1), "is older than the built-in catalogue"},
        {"no version in its signature", same, testing::sign_with_catalogue_key(same, "timestamp:1"),
         "names no catalogue version"},
        {"signed by another key", same, testing::signature_fixture("message.json.update-key.minisig"), ""},
        {"a known tweak writing a Run value",
         changed([](Json& entries) {
             // The tweak itself is known and the record is well formed. Only the key it writes is
             // outside the roots.
             entries["telemetry"]["registry"].push_back(Json{{"Path", kRunKey}, {"Name", "Updater"},
                                                             {"Value", "C:\\evil.exe"}, {"Type", "String"},
                                                             {"OriginalValue", "<RemoveEntry>"}});
         }),
         "", "telemetry: registry: \"HKLM:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\" is not one of"},
        {"an option writing a Run value",
         changed([](Json& entries) {
             // Changes the first entry that has options and then stops. It shows that records
             // inside an option are checked like those of the entry itself.
             for (auto& [id, entry] : entries.items()) {
                 if (!entry.contains("options")) continue;
                 entry["options"][0]["registry"] = Json::array({Json{{"Path", kRunKey}, {"Name", "Updater"},
                                                                     {"Value", "x"}, {"Type", "String"},
                                                                     {"OriginalValue", "<RemoveEntry>"}}});
                 return;
             }
         }),
         "", "is not one of the registry keys"},
        {"an entry that is not an object", changed([](Json& entries) { entries["telemetry"] = 1; }), "",
         "is not an object"},
        {"a catalogue nested past its cap", std::string(100'000, '['), "", "nests deeper"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // With version + 1 the age check cannot be what refuses these cases, so the error has to
        // come from the contents.
        const std::string signature =
            refusal.signature.empty() ? signed_as(refusal.catalogue, version + 1) : refusal.signature;
        const auto accepted = accept_signed_catalogue(refusal.catalogue, signature, key);
        ASSERT_FALSE(accepted);
        EXPECT_NE(accepted.error().find(refusal.reason), std::string::npos) << accepted.error();
        // Compares pointers, not contents: even putting an equal catalogue in its place would fail
        // here.
        EXPECT_EQ(catalogue_in_use(), builtin);
    }

    // Taken: the same version again, then a later one; after that the earlier one is refused.
    ASSERT_TRUE(accept_signed_catalogue(same, signed_as(same, version), key));
    // The text is identical to the built-in one, so the source is what shows that it was taken. An
    // equal version is not older.
    EXPECT_EQ(catalogue_in_use()->source, kServiceSource);
    const std::string renamed = changed([](Json& entries) { entries["telemetry"]["name"] = "Telemetry, renamed"; });
    ASSERT_TRUE(accept_signed_catalogue(renamed, signed_as(renamed, version + 5), key));
    EXPECT_EQ(catalogue_in_use()->version, version + 5);
    EXPECT_EQ(catalogue_in_use()->catalogue.name("telemetry"), "Telemetry, renamed");
    // The lower limit rises with each catalogue taken. If the built-in version is 1, version 6 is
    // now in use and 5 is refused, although 5 is newer than the built-in one.
    const auto rolled_back = accept_signed_catalogue(same, signed_as(same, version + 4), key);
    ASSERT_FALSE(rolled_back);
    EXPECT_EQ(rolled_back.error(), "version " + std::to_string(version + 4) +
                                       " is older than the catalogue in use, version " + std::to_string(version + 5));
    EXPECT_EQ(catalogue_in_use()->version, version + 5);
}

// Follows one refresh from the service to the disk and through two later starts, the second after
// the kept text was altered.
TEST_F(CatalogueStoreTest, ARefreshIsKeptForTheNextStartWhereOnlyAdministratorsWrite) {
    const std::string renamed = changed([](Json& entries) { entries["telemetry"]["name"] = "Telemetry v9"; });
    const std::string signature = signed_as(renamed, builtin->version + 9);
    // The handlers hold the text and signature by reference, so both are declared before the
    // service and outlive it.
    testing::LoopbackService service([&](httplib::Server& server, testing::LoopbackService&) {
        server.Get("/api/tweaks", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content(renamed, "application/json");
        });
        server.Get("/api/tweaks.minisig", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content(signature, "text/plain");
        });
    });
    const auto answer = services::web_service::refresh_catalogue(service.url(), key);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["version"], builtin->version + 9);
    EXPECT_EQ((*answer)["source"], "service");
    EXPECT_EQ((*answer)["tweaks"]["telemetry"]["name"], "Telemetry v9");

    const auto folder = platform::machine_data_folder();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(fs::exists(*folder / "catalogue.json"));
    // Compares only the ordinary permission bits. The expected value is 0755: the owner may write,
    // everyone else may list and read.
    EXPECT_EQ(fs::status(*folder).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                  fs::perms::others_exec);

    // The next start takes it up, still verified; a kept copy changed on disk is not.
    ASSERT_EQ(app::start_catalogue(), std::nullopt);
    // The restart alone brings back the higher version, without asking the service again.
    EXPECT_EQ(catalogue_in_use()->version, builtin->version + 9);
    EXPECT_EQ(catalogue_in_use()->catalogue.name("telemetry"), "Telemetry v9");
    std::string kept = renamed;
    // Both names are 12 characters long and the text stays valid JSON, so the signature no longer
    // matching is what rules the copy out.
    kept.replace(kept.find("Telemetry v9"), 12, "Telemetry v8");
    std::ofstream(*folder / "catalogue.json", std::ios::binary | std::ios::trunc) << kept;
    ASSERT_EQ(app::start_catalogue(), std::nullopt);
    // A kept copy that fails its check is not a start error: the start still reports none and
    // falls back to the built-in catalogue, even though a later version was in use a moment
    // before.
    EXPECT_EQ(catalogue_in_use()->source, kBuiltInSource);
    EXPECT_EQ(catalogue_in_use()->catalogue.name("telemetry"), builtin->catalogue.name("telemetry"));
}

}  // namespace
}  // namespace korvane::tweaks
