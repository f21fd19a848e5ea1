// Checking, downloading and running an update against a web service on 127.0.0.1, on a fresh
// simulated machine.
#include "services/update/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "platform/files.h"

#include "core/text/base64.h"
#include "platform/sim/sim_root.h"
#include "tests/support/command_call.h"
#include "tests/support/fake_powershell.h"
#include "tests/support/loopback_service.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/signature_fixtures.h"

namespace korvane::services::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::LoopbackService;
using testing::signature_fixture;

// message.json with the update key's signature for version 0.1.80 (package_check_test.cpp).
struct ServedUpdate {
    // To pass verification this has to stay the version the fixture's signature was made for.
    // Tests that change it look only at the check, not at the download.
    std::string version = "0.1.80";
    std::string package = signature_fixture("message.json");
    // Held here as the raw signature text; manifest() encodes it in base64 when it builds the
    // entry.
    std::string signature = signature_fixture("message.json.update-key.minisig");
    // A value starting with "/" is put behind the service's own address, and anything else goes
    // into the manifest unchanged, which lets a case name a foreign host.
    std::string url_path = "/downloads/KorvaneSetup.exe";
    // Sent together with the normal manifest body, so a failing status is the only thing wrong
    // with such an answer.
    int manifest_status = 200;
};

// Serves one ServedUpdate over loopback HTTP: the manifest, the package, and a redirect that leads
// to the package. The handlers capture `this` and read the members on each request, so an instance
// has to stay where it was built for as long as the service runs.
class UpdateService {
public:
    explicit UpdateService(ServedUpdate served)
        : served_(std::move(served)), service_([this](httplib::Server& server, LoopbackService&) {
              server.Get("/api/update.json", [this](const httplib::Request&, httplib::Response& response) {
                  response.status = served_.manifest_status;
                  response.set_content(manifest().dump(), "application/json");
              });
              server.Get("/downloads/KorvaneSetup.exe", [this](const httplib::Request&, httplib::Response& response) {
                  ++downloads;
                  response.set_content(served_.package, "application/octet-stream");
              });
              // The target is the genuine package, so a client that followed the redirect would
              // succeed and the refusal expected for this path would fail.
              server.Get("/downloads/moved", [this](const httplib::Request&, httplib::Response& response) {
                  response.set_redirect(url() + "/downloads/KorvaneSetup.exe");
              });
          }) {}

    std::string url() const { return service_.url(); }
    Json manifest() const {
        const std::string entry_url = served_.url_path.starts_with("/") ? url() + served_.url_path : served_.url_path;
        return Json{{"version", served_.version},
                    {"notes", "Fixes."},
                    {"pub_date", "2025-01-01T00:00:00Z"},
                    {"platforms",
                     {{std::string(platform_key()), {{"url", entry_url}, {"signature", text::base64_encode(served_.signature)}}}}}};
    }
    // Reads the offer straight from the manifest without a request or a version comparison, so the
    // download tests begin at the download itself.
    UpdateOffer offer() const { return read_manifest(manifest(), platform_key()).value(); }

    // Atomic because the server's threads count while the test thread reads.
    std::atomic<int> downloads{0};

private:
    // Declared before service_ so that it is built first and destroyed last; the handlers read it
    // for as long as the service exists.
    ServedUpdate served_;
    LoopbackService service_;
};

class UpdaterTest : public testing::RegistrySandbox {
protected:
    static fs::path updates_folder() { return platform::sim::sim_root() / "ProgramData/Korvane/updates"; }
    // The folders the downloads were sealed in that are still there.
    static std::vector<fs::path> download_folders() {
        // With the error code passed in, a missing updates folder yields no entries instead of
        // throwing, so "never created" and "created but empty" both count as nothing left.
        std::vector<fs::path> found;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(updates_folder(), ignored)) found.push_back(entry.path());
        return found;
    }
    // What the installer leaves as the installed program: a stand-in that answers --version.
    static void install_program(std::string_view version) {
        const fs::path program = platform::sim::sim_root() / "Program Files/Korvane/korvane";
        fs::create_directories(program.parent_path());
        // A failed assertion here returns from this helper only; the calling test is marked as
        // failed but carries on.
        ASSERT_TRUE(platform::replace_file_atomically(program, "#!/bin/sh\necho 'Korvane " + std::string(version) +
                                                            " (test build)'\n"));
        // The version check runs this file as a program, so it needs the execute permission.
        fs::permissions(program, fs::perms::owner_all);
    }
};

TEST_F(UpdaterTest, CheckFindsOnlyAStrictlyHigherVersion) {
    for (const auto& [version, offered] : {std::pair{"0.1.80", true}, {"0.1.100", true}, {"0.1.79", false},
                                           {"0.1.9", false}}) {
        UpdateService service(ServedUpdate{.version = version});
        // The base address is given with a trailing slash here and without one in the next test;
        // both forms have to reach the manifest's route.
        const auto found = check_for_update(service.url() + "/", "0.1.79", platform_key(), 2s);
        ASSERT_TRUE(found) << version << ": " << found.error();
        // The result has two layers: the outer one says whether the check worked, the inner one
        // whether it found an update. An older version is a successful check with an empty inner
        // value.
        EXPECT_EQ(found->has_value(), offered) << version;
        if (offered) {
            EXPECT_EQ((*found)->url, service.url() + "/downloads/KorvaneSetup.exe");
        }
    }
}

TEST_F(UpdaterTest, CheckFailsWhenTheServiceCannotAnswer) {
    UpdateService failing(ServedUpdate{.manifest_status = 503});
    auto found = check_for_update(failing.url(), "0.1.79", platform_key(), 2s);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error(), "HTTP 503");

    // This address is refused for its scheme: plain http is accepted only for loopback addresses,
    // which is what lets the other tests use the local service.
    found = check_for_update("http://updates.korvane.test", "0.1.79", platform_key(), 2s);
    ASSERT_FALSE(found);
    EXPECT_TRUE(found.error().starts_with("only https addresses are allowed")) << found.error();
}

TEST_F(UpdaterTest, AVerifiedDownloadIsSealedWithExactlyTheSignedBytes) {
    UpdateService service{ServedUpdate{}};
    auto sealed = fetch_verified_package(service.offer(), testing::update_public_key());
    ASSERT_TRUE(sealed) << sealed.error();
    EXPECT_EQ(platform::read_whole_file(sealed->path()).value(), signature_fixture("message.json"));
    EXPECT_EQ(sealed->path().parent_path(), sealed->folder());
    // A fresh folder with an unguessable name, under the machine's folder, that only its owner may enter.
    EXPECT_EQ(sealed->folder().parent_path(), updates_folder());
    const std::string name = sealed->folder().filename().string();
    EXPECT_EQ(name.size(), 32u) << name;
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    // Both levels must have exactly mode 0700. The mask drops the file type bits that stat returns
    // in the same field.
    for (const fs::path& made : {updates_folder(), sealed->folder()}) {
        struct stat folder {};
        ASSERT_EQ(::stat(made.c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u) << made;
    }
    // Made while the first seal is still held, so it shows that a new seal neither reuses nor
    // removes a folder in use, and that dropping it takes away only its own folder.
    auto second = platform::SealedFile::create(installer_file_name(), "second");
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_NE(second->folder(), sealed->folder());
    { auto dropped = std::move(second).value(); }
    EXPECT_EQ(download_folders(), std::vector<fs::path>{sealed->folder()});

    // Copied out first, because the next line moves the seal away and destroys it.
    const fs::path folder_path = sealed->folder();
    { auto dropped = std::move(sealed).value(); }
    EXPECT_FALSE(fs::exists(folder_path));
}

TEST_F(UpdaterTest, RefusedDownloadsLeaveNothingOnDisk) {
    const struct {
        const char* name;
        ServedUpdate served;
        // The cap case allows one byte less than the package's size, so it sits right at the
        // limit. Cases with empty braces use the default limits.
        DownloadLimits limits;
        std::string reason;  // the start of it
    } cases[] = {
        // Tampered packages and signatures: tests/tamper/service_tamper_sim_test.cpp.
        {"plain http off loopback", ServedUpdate{.url_path = "http://updates.korvane.test/KorvaneSetup.exe"}, {},
         "only https addresses are allowed (http only on this computer's loopback addresses): "
         "http://updates.korvane.test/KorvaneSetup.exe"},
        {"a redirect", ServedUpdate{.url_path = "/downloads/moved"}, {},
         "the server redirected the request (HTTP 302); redirects are not followed"},
        {"over the cap", ServedUpdate{}, DownloadLimits{.max_bytes = signature_fixture("message.json").size() - 1},
         "the answer is larger than"},
    };
    for (const auto& c : cases) {
        UpdateService service(c.served);
        const auto sealed = fetch_verified_package(service.offer(), testing::update_public_key(), c.limits);
        ASSERT_FALSE(sealed) << c.name;
        // Only the start is compared, so a reason may go on with details such as the size after
        // "the answer is larger than".
        EXPECT_TRUE(sealed.error().starts_with(c.reason)) << c.name << ": " << sealed.error();
        EXPECT_TRUE(download_folders().empty()) << c.name;
    }
}

// The installer runs from its own folder; its exit code and the installed program's version
// both decide the outcome.
TEST_F(UpdaterTest, TheInstallerMustSucceedAndLeaveTheNewVersionInstalled) {
    // Kept outside the sealed folder, which is gone by the time the record is read.
    const fs::path record = sim_root() / "installer-runs";
    const struct {
        const char* name;
        int exit_code;
        const char* installed;  // nullptr: nothing installed
        const char* error;      // nullptr: success; else the start of the reason
    } cases[] = {
        {"installed", 0, "0.1.80", nullptr},
        {"failed", 3, "0.1.80", "the installer exited with code 3"},
        {"exit 0, old version left", 0, "0.1.79", "the installed program is version 0.1.79, not 0.1.80"},
        {"exit 0, no program", 0, nullptr, "the installed program could not be checked: "},
    };
    for (const auto& c : cases) {
        std::error_code ignored;
        // Clears what the previous case installed. Without this the last case would find the
        // 0.1.79 program of the case before it and report a wrong version instead of a missing
        // program.
        fs::remove_all(sim_root() / "Program Files", ignored);
        if (c.installed != nullptr) install_program(c.installed);
        const std::string script = "#!/bin/sh\necho \"$* in $(pwd)\" > '" + record.string() + "'\nexit " +
                                   std::to_string(c.exit_code) + "\n";
        // Declared outside the inner block so the path outlives the seal. The block's end drops
        // the seal, which has to happen before the check that no download folder is left.
        fs::path folder;
        {
            auto sealed = platform::SealedFile::create(installer_file_name(), script);
            ASSERT_TRUE(sealed) << sealed.error().message;
            folder = sealed->folder();
            // In the "failed" case the expected version is already installed, yet the exit code 3
            // still decides, so a matching version can't hide a failed run.
            const auto ran = run_installer(*sealed, quiet_install_arguments(), "0.1.80");
            if (c.error == nullptr) {
                EXPECT_TRUE(ran) << c.name << ": " << ran.error();
            } else {
                ASSERT_FALSE(ran) << c.name;
                EXPECT_TRUE(ran.error().starts_with(c.error)) << c.name << ": " << ran.error();
            }
        }
        EXPECT_EQ(platform::read_whole_file(record).value(), "--quiet --relaunch in " + folder.string() + "\n") << c.name;
        EXPECT_TRUE(download_folders().empty()) << c.name;
    }
}

// Ending an installer half way could leave no program: at the time-out it is left to finish.
TEST_F(UpdaterTest, AnInstallerPastTheTimeOutRunsOn) {
    const fs::path finished = sim_root() / "installer-finished";
    auto sealed = platform::SealedFile::create(installer_file_name(),
                                               "#!/bin/sh\nsleep 1\ntouch '" + finished.string() + "'\n");
    ASSERT_TRUE(sealed) << sealed.error().message;
    // The script sleeps for a second and the wait is 100 ms, so the time-out comes well before the
    // marker file is made.
    const auto ran = run_installer(*sealed, quiet_install_arguments(), "0.1.80", 100ms);
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error(), "the installer did not finish in time");
    // Polls up to 100 times at 50 ms, about five seconds. The seal stays alive meanwhile, so its
    // folder isn't removed under the running script.
    for (int waited = 0; waited < 100 && !fs::exists(finished); ++waited) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(fs::exists(finished));
}

// The commands keep the update the check found; the page never names one.
TEST_F(UpdaterTest, InstallTakesTheUpdateTheLastCheckFound) {
    // One caller serves the whole test, because the steps build on each other: each install acts
    // on what the check before it found.
    testing::CommandCaller caller;
    // Sets the service address and the public key around a single command and clears them before
    // the reply is examined, so a failed assertion in the test can't leave them set.
    const auto with_service = [&](const UpdateService& service, std::string_view command) {
        testing::set_environment("KORVANE_SERVICE_URL", service.url());
        testing::set_environment("KORVANE_UPDATE_PUBKEY", testing::update_public_key());
        const Reply reply = caller.call(command);
        testing::unset_environment("KORVANE_SERVICE_URL");
        testing::unset_environment("KORVANE_UPDATE_PUBKEY");
        return reply;
    };

    // The expected replies depend on the running program's own version: 0.1.79 must not count as
    // newer and 0.1.80 must. Raising the program's version means raising these numbers and the
    // signed fixture.
    UpdateService current(ServedUpdate{.version = "0.1.79"});
    Reply reply = with_service(current, "update_check");
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, (Json{{"available", false}, {"version", "0.1.79"}}));
    reply = with_service(current, "update_install");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "Update failed: no update has been found to install");
    // Zero downloads shows that the install was refused before any request for the package.
    EXPECT_EQ(current.downloads, 0);

    std::string changed = signature_fixture("message.json");
    // Flipping one bit keeps the length the same, so the package downloads normally and only the
    // signature check can refuse it.
    changed[0] ^= 0x01;
    UpdateService tampered(ServedUpdate{.package = changed});
    reply = with_service(tampered, "update_check");
    ASSERT_TRUE(reply) << reply.error();
    // The whole object is compared, so the reply must not carry the package's url or signature.
    EXPECT_EQ(*reply, (Json{{"available", true}, {"version", "0.1.80"}, {"notes", "Fixes."},
                            {"pub_date", "2025-01-01T00:00:00Z"}}));
    reply = with_service(tampered, "update_install");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "Update failed: the signature does not verify");
    // Exactly one download shows that the package was fetched and refused afterwards, without a
    // second try.
    EXPECT_EQ(tampered.downloads, 1);
    EXPECT_TRUE(download_folders().empty());

    // A failed check has its own prefix, "Update check failed", distinct from the "Update failed"
    // of the install command.
    UpdateService unreachable(ServedUpdate{.manifest_status = 500});
    reply = with_service(unreachable, "update_check");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "Update check failed: HTTP 500");
}

}  // namespace
}  // namespace korvane::services::update
