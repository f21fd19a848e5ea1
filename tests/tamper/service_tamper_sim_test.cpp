// Tampered catalogues and updates as the web service would serve them, through the commands the
// page calls, on a fresh simulated machine: every tampering of tamperings.h is refused, no
// tampered catalogue is taken into use, no refused installer ever runs or stays on disk, and no
// older version is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/catalogue_start.h"
#include "platform/sim/sim_root.h"
#include "services/update/updater.h"
#include "tests/support/catalogue_signing.h"
#include "tests/support/command_call.h"
#include "tests/support/fake_powershell.h"
#include "tests/support/loopback_service.h"
#include "tests/support/registry_sandbox.h"
#include "tests/tamper/tamperings.h"
#include "tweaks/catalogue_in_use.h"

namespace korvane::testing::tamper {
namespace {

namespace fs = std::filesystem;

// Finds the file beside this source file through __FILE__, so the source tree must be reachable at
// its build path. A file that cannot be opened gives an empty string.
std::string fixture(const std::string& name) {
    std::stringstream bytes;
    bytes << std::ifstream(fs::path(__FILE__).parent_path() / "fixtures" / name, std::ios::binary).rdbuf();
    return bytes.str();
}

// The stand-in installer (tests/tamper/fixtures): run, it notes its arguments in
// $KORVANE_SIM_ROOT/installer-ran.
Signed installer_signed() {
    return {fixture("installer.sh"), fixture("installer.sh.update-key.minisig"), update_public_key(),
            fixture("installer.sh.catalogue-key.minisig"), "(key id CCF51F813439FE5F, expected FC527DBE952A8E81)",
            fixture("installer.sh.legacy.minisig")};
}

// /api/update.json offering `version` with `package` and its base64 `signature`; the catalogue
// and its signature at /api/tweaks and /api/tweaks.minisig.
// Each case names only the members it serves (designated initializers); GCC 12 still warns about
// the members left to their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct Served {
    // One step above this build's 0.1.79 and the version the installer's usual signature names, so
    // a case that leaves it alone is offered as an update.
    std::string version = "0.1.80";
    std::string package;
    // The plain .minisig text; the update handler encodes it when it answers.
    std::string signature;
    std::string catalogue;
    std::string catalogue_signature;
};

// Serves one fixed set of answers for as long as it lives. The handlers capture this object and
// run on the server's threads, so the members they use must exist before service_ starts and
// outlast it.
class TamperService {
public:
    explicit TamperService(Served served)
        : served_(std::move(served)), service_([this](httplib::Server& server, LoopbackService&) {
              server.Get("/api/update.json", [this](const httplib::Request&, httplib::Response& response) {
                  // The port is known only once the server is bound, so the download address is
                  // put together on each request and not when the handler is registered.
                  const Json entry{{"url", url() + "/downloads/KorvaneSetup"},
                                   {"signature", text::base64_encode(served_.signature)}};
                  response.set_content(Json{{"version", served_.version},
                                            {"platforms", {{std::string(services::update::platform_key()), entry}}}}
                                           .dump(),
                                       "application/json");
              });
              server.Get("/downloads/KorvaneSetup", [this](const httplib::Request&, httplib::Response& response) {
                  // Counts requests for the package, which lets a test tell a refusal after the
                  // download from one that never fetched anything.
                  ++downloads;
                  response.set_content(served_.package, "application/octet-stream");
              });
              server.Get("/api/tweaks", [this](const httplib::Request&, httplib::Response& response) {
                  response.set_content(served_.catalogue, "application/json");
              });
              server.Get("/api/tweaks.minisig", [this](const httplib::Request&, httplib::Response& response) {
                  response.set_content(served_.catalogue_signature, "text/plain");
              });
          }) {}

    std::string url() const { return service_.url(); }
    // Atomic because a server thread adds to it while the test thread reads it.
    std::atomic<int> downloads{0};

private:
    Served served_;
    // Declared last on purpose: members are built in order and destroyed in reverse, so the server
    // starts after served_ is filled and has stopped before served_ and downloads go.
    LoopbackService service_;
};

class ServiceTamperTest : public RegistrySandbox {
protected:
    void SetUp() override {
        RegistrySandbox::SetUp();
        // The development public keys stand in for the program's own, so the fixtures' signatures
        // can verify and a refusal comes from the tampering alone.
        set_environment("KORVANE_UPDATE_PUBKEY", update_public_key());
        set_environment("KORVANE_CATALOGUE_PUBKEY", catalogue_public_key());
    }
    void TearDown() override {
        // Environment variables belong to the whole process and would otherwise carry over into
        // the next test.
        unset_environment("KORVANE_SERVICE_URL");
        unset_environment("KORVANE_UPDATE_PUBKEY");
        unset_environment("KORVANE_CATALOGUE_PUBKEY");
        RegistrySandbox::TearDown();
    }

    Reply call(const TamperService& service, std::string_view command) {
        // Set before every command, because each TamperService listens on a port of its own and a
        // loop over cases makes a new one each time.
        set_environment("KORVANE_SERVICE_URL", service.url());
        return caller.call(command);
    }
    // update_check, then update_install of what it found.
    Reply check_and_install(const TamperService& service) {
        const Reply found = call(service, "update_check");
        // A failed check is returned as it is, so the caller sees its error and no install is
        // tried.
        if (!found) return found;
        return call(service, "update_install");
    }

    fs::path installer_note() const { return sim_root() / "installer-ran"; }
    // True as soon as the updates folder holds one entry. A folder that was never created yields
    // an empty iteration through the error code, and so counts as nothing left.
    static bool download_folders_left() {
        std::error_code ignored;
        for ([[maybe_unused]] const auto& entry :
             fs::directory_iterator(platform::sim::sim_root() / "ProgramData/Korvane/updates", ignored)) {
            return true;
        }
        return false;
    }

    CommandCaller caller;
};

// The control for the refusal tests: with an untouched package and signature the installer does
// run and does leave its note, so a missing note elsewhere means a refusal and not a broken setup.
TEST_F(ServiceTamperTest, TheIntactUpdateRunsQuietlySoARefusalWouldShow) {
    const Signed s = installer_signed();
    TamperService service(Served{.package = s.message, .signature = s.signature});
    // What the install leaves: a program that names the offered version.
    const fs::path program = sim_root() / "Program Files/Korvane/korvane";
    fs::create_directories(program.parent_path());
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is made executable.
    std::ofstream(program) << "#!/bin/sh\necho 'Korvane 0.1.80'\n";
    fs::permissions(program, fs::perms::owner_all);
    const Reply installed = check_and_install(service);
    ASSERT_TRUE(installed) << installed.error();
    std::stringstream note;
    note << std::ifstream(installer_note()).rdbuf();
    EXPECT_EQ(note.str(), "--quiet --relaunch\n");
    EXPECT_FALSE(download_folders_left());
}

// All tamperings share one simulated machine, and the note is not cleared between them. Once an
// installer has run, each later round would report it too, so look at the first failing trace.
TEST_F(ServiceTamperTest, NoTamperedUpdateIsEverRun) {
    const Signed s = installer_signed();
    for (const Tampering& tampering : tamperings()) {
        SCOPED_TRACE(tampering.name);
        const auto [package, signature] = tampering.make(s);
        TamperService service(Served{.package = package, .signature = signature});
        const Reply found = call(service, "update_check");
        ASSERT_TRUE(found) << found.error();
        // The check still offers the tampered update: the signature is judged at install, so
        // getting this far shows that the refusal below comes from that step.
        ASSERT_EQ((*found)["available"], true);
        const Reply installed = call(service, "update_install");
        // Stops the test here if the install succeeded, because the lines below read an error that
        // would not exist.
        ASSERT_FALSE(installed);
        EXPECT_TRUE(installed.error().starts_with("Update failed: ")) << installed.error();
        EXPECT_NE(installed.error().find(tampering.reason(s)), std::string::npos) << installed.error();
        // The reason must appear in every case; where the table marks it exact, nothing may be
        // added around it but the command's prefix.
        if (tampering.exact) {
            EXPECT_EQ(installed.error(), "Update failed: " + tampering.reason(s));
        }
        // The package was fetched once and then refused, so the error does not come from a failed
        // download and the refusal led to no second try.
        EXPECT_EQ(service.downloads, 1);
        EXPECT_FALSE(fs::exists(installer_note())) << "the refused installer ran";
        EXPECT_FALSE(download_folders_left()) << "the refused installer stayed on disk";
    }
}

TEST_F(ServiceTamperTest, NoOlderOrOtherVersionIsInstalled) {
    const Signed s = installer_signed();
    const std::string older_signature = fixture("installer.sh.0.1.78.minisig");
    // The package bytes are the same in each case; only the offered version and the signature
    // change. The first two stop at the check because 0.1.78 and 0.1.79 are not above 0.1.79. The
    // last two are offered, then refused because the signature's version differs from the offered
    // one.
    const struct {
        const char* name;
        Served served;
        bool offered;
        std::string error;
    } cases[] = {
        // This build is 0.1.79: an older version, even one the vendor signed, is never offered.
        {"an older version, signed for it", Served{.version = "0.1.78", .package = s.message, .signature = older_signature},
         false, "Update failed: no update has been found to install"},
        {"this same version", Served{.version = "0.1.79", .package = s.message, .signature = s.signature}, false,
         "Update failed: no update has been found to install"},
        // An older signed package replayed as a newer version.
        {"an older version's package offered as newer", Served{.package = s.message, .signature = older_signature}, true,
         "Update failed: the signature is not for version 0.1.80"},
        {"a newer version than the signature names", Served{.version = "0.1.81", .package = s.message, .signature = s.signature},
         true, "Update failed: the signature is not for version 0.1.81"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TamperService service(c.served);
        const Reply found = call(service, "update_check");
        ASSERT_TRUE(found) << found.error();
        EXPECT_EQ((*found)["available"], c.offered);
        // Called even when nothing was offered, to show that install refuses by itself and does
        // not rely on the page to hold back.
        const Reply installed = call(service, "update_install");
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(), c.error);
        // A version that is not offered must not be downloaded either.
        EXPECT_EQ(service.downloads, c.offered ? 1 : 0);
        EXPECT_FALSE(fs::exists(installer_note())) << "an installer ran";
        EXPECT_FALSE(download_folders_left());
    }
}

// First takes up an intact catalogue, then serves every tampering and checks that the one in use
// stays the same.
TEST_F(ServiceTamperTest, NoTamperedCatalogueIsTakenIntoUse) {
    ASSERT_EQ(app::start_catalogue(), std::nullopt);
    const auto builtin = tweaks::catalogue_in_use();
    {
        // The intact catalogue, signed for the next version, is taken up, so a refusal would show.
        const std::string catalogue = builtin->catalogue.entries().dump();
        // The signed comment carries the version, one above the built-in: if that is 4, the
        // comment is "version:5" and the reply must report 5.
        TamperService intact(Served{.catalogue = catalogue,
                                    .catalogue_signature = sign_with_catalogue_key(
                                        catalogue, "version:" + std::to_string(builtin->version + 1))});
        const Reply refreshed = call(intact, "refresh_catalogue");
        ASSERT_TRUE(refreshed) << refreshed.error();
        EXPECT_EQ((*refreshed)["version"], builtin->version + 1);
        EXPECT_EQ((*refreshed)["source"], "service");
    }
    // Taken after the successful refresh, so the loop compares with the service's catalogue and
    // would also notice a fall back to the built-in one.
    const auto intact_in_use = tweaks::catalogue_in_use();
    const Signed s = catalogue_signed();
    for (const Tampering& tampering : tamperings()) {
        SCOPED_TRACE(tampering.name);
        const auto [catalogue, signature] = tampering.make(s);
        TamperService service(Served{.catalogue = catalogue, .catalogue_signature = signature});
        const Reply refreshed = call(service, "refresh_catalogue");
        // On an unexpected success the reply is printed, cut to 200 characters to keep the log
        // readable.
        ASSERT_FALSE(refreshed) << refreshed->dump().substr(0, 200);
        EXPECT_TRUE(refreshed.error().starts_with("Catalogue refresh failed: ")) << refreshed.error();
        EXPECT_NE(refreshed.error().find(tampering.reason(s)), std::string::npos) << refreshed.error();
        if (tampering.exact) {
            EXPECT_EQ(refreshed.error(), "Catalogue refresh failed: " + tampering.reason(s));
        }
        EXPECT_EQ(tweaks::catalogue_in_use(), intact_in_use) << "a tampered catalogue was taken into use";
    }
}

}  // namespace
}  // namespace korvane::testing::tamper
