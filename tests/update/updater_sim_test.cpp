// Checking, downloading and running an update against a web service on 127.0.0.1, on a fresh
// simulated machine.
#include "services/update/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>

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
    std::string version = "0.1.80";
    std::string package = signature_fixture("message.json");
    std::string signature = signature_fixture("message.json.update-key.minisig");
    std::string url_path = "/downloads/KorvaneSetup.exe";
    int manifest_status = 200;
};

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
    UpdateOffer offer() const { return read_manifest(manifest(), platform_key()).value(); }

    std::atomic<int> downloads{0};

private:
    ServedUpdate served_;
    LoopbackService service_;
};

class UpdaterTest : public testing::RegistrySandbox {
protected:
    // The folders the downloads were sealed in that are still there.
    static std::vector<fs::path> download_folders() {
        std::vector<fs::path> found;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(platform::sim::user_temp(), ignored)) {
            if (entry.path().filename().string().starts_with(kDownloadFolderPrefix)) found.push_back(entry.path());
        }
        return found;
    }
};

TEST_F(UpdaterTest, CheckFindsOnlyAStrictlyHigherVersion) {
    for (const auto& [version, offered] : {std::pair{"0.1.80", true}, {"0.1.100", true}, {"0.1.79", false},
                                           {"0.1.9", false}}) {
        UpdateService service(ServedUpdate{.version = version});
        const auto found = check_for_update(service.url() + "/", "0.1.79", platform_key(), 2s);
        ASSERT_TRUE(found) << version << ": " << found.error();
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
    struct stat folder {};
    ASSERT_EQ(::stat(sealed->folder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(download_folders(), std::vector<fs::path>{sealed->folder()});

    const fs::path folder_path = sealed->folder();
    { auto dropped = std::move(sealed).value(); }
    EXPECT_FALSE(fs::exists(folder_path));
}

TEST_F(UpdaterTest, RefusedDownloadsLeaveNothingOnDisk) {
    const struct {
        const char* name;
        ServedUpdate served;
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
        EXPECT_TRUE(sealed.error().starts_with(c.reason)) << c.name << ": " << sealed.error();
        EXPECT_TRUE(download_folders().empty()) << c.name;
    }
}

TEST_F(UpdaterTest, TheInstallerRunsWithItsArgumentsAndMustSucceed) {
    const fs::path record = sim_root() / "installer-runs";
    const std::string script = "#!/bin/sh\necho \"$*\" >> '" + record.string() + "'\n[ \"$1\" = --quiet ]\n";
    {
        auto sealed = platform::SealedFile::create(kDownloadFolderPrefix, installer_file_name(), script);
        ASSERT_TRUE(sealed) << sealed.error().message;
        const auto ran = run_installer(*sealed, quiet_install_arguments());
        EXPECT_TRUE(ran) << ran.error();
        const auto refused = run_installer(*sealed, {"--interactive"});
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "the installer exited with code 1");
    }
    EXPECT_EQ(platform::read_whole_file(record).value(), "--quiet\n--interactive\n");
    EXPECT_TRUE(download_folders().empty());
}

TEST_F(UpdaterTest, AnInstallerThatHangsIsEnded) {
    auto sealed = platform::SealedFile::create(kDownloadFolderPrefix, installer_file_name(), "#!/bin/sh\nsleep 30\n");
    ASSERT_TRUE(sealed) << sealed.error().message;
    const auto ran = run_installer(*sealed, quiet_install_arguments(), 300ms);
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error(), "the installer did not finish in time");
}

// The commands keep the update the check found; the page never names one.
TEST_F(UpdaterTest, InstallTakesTheUpdateTheLastCheckFound) {
    testing::CommandCaller caller;
    const auto with_service = [&](const UpdateService& service, std::string_view command) {
        testing::set_environment("KORVANE_SERVICE_URL", service.url());
        testing::set_environment("KORVANE_UPDATE_PUBKEY", testing::update_public_key());
        const Reply reply = caller.call(command);
        testing::unset_environment("KORVANE_SERVICE_URL");
        testing::unset_environment("KORVANE_UPDATE_PUBKEY");
        return reply;
    };

    UpdateService current(ServedUpdate{.version = "0.1.79"});
    Reply reply = with_service(current, "update_check");
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, (Json{{"available", false}, {"version", "0.1.79"}}));
    reply = with_service(current, "update_install");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "Update failed: no update has been found to install");
    EXPECT_EQ(current.downloads, 0);

    std::string changed = signature_fixture("message.json");
    changed[0] ^= 0x01;
    UpdateService tampered(ServedUpdate{.package = changed});
    reply = with_service(tampered, "update_check");
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, (Json{{"available", true}, {"version", "0.1.80"}, {"notes", "Fixes."},
                            {"pub_date", "2025-01-01T00:00:00Z"}}));
    reply = with_service(tampered, "update_install");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "Update failed: the signature does not verify");
    EXPECT_EQ(tampered.downloads, 1);
    EXPECT_TRUE(download_folders().empty());

    UpdateService unreachable(ServedUpdate{.manifest_status = 500});
    reply = with_service(unreachable, "update_check");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "Update check failed: HTTP 500");
}

}  // namespace
}  // namespace korvane::services::update
