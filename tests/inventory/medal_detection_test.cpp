// Medal detection against the host's registry (Wine's under Windows) and file system.
#include "services/inventory/medal_detection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/local_app_data.h"
#include "platform/registry.h"
#include "platform/utf16.h"
#include "tests/support/fake_powershell.h"
#include "tests/support/registry_sandbox.h"

namespace korvane::services::inventory {
namespace {

namespace reg = platform::registry;
namespace fs = std::filesystem;

// Checks that medal_installed() finds Medal by either of two signs: an Uninstall subkey whose name
// contains "medal" in any case, or Medal.exe in the Medal folder of the local application data.
// Tests plant these signs and ask again after each step, so a positive answer follows a negative
// one. Entries go through add_uninstall_entry, which records their names for TearDown to delete.
// Off the simulated host, LOCALAPPDATA points at a temporary folder for the length of each test.
constexpr std::string_view kUninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

class MedalDetectionTest : public testing::RegistrySandbox {
protected:
    void SetUp() override {
        RegistrySandbox::SetUp();
#ifndef KORVANE_SIMULATED_HOST
        // A private local application-data folder instead of the real one.
        local_ = fs::temp_directory_path() / ("korvane-local-" + std::to_string(std::random_device()()));
        fs::create_directories(local_);
        // Read before the variable is overwritten, or TearDown would put the temporary folder back
        // as the real one.
        saved_local_ = platform::local_app_data_from_environment();
        testing::set_environment("LOCALAPPDATA", local_.string());
#endif
        // A machine that already has Medal cannot show detection; say so rather than fail.
        if (medal_installed()) GTEST_SKIP() << "Medal is installed on this machine";
    }

    void TearDown() override {
        // googletest calls TearDown even when SetUp skips, so the list may be empty; only recorded
        // names are deleted, never the Uninstall key itself.
        for (const std::string& name : added_keys_) {
            (void)reg::delete_key_tree(reg::Hive::CurrentUser, std::string(kUninstall) + "\\" + name);
        }
#ifndef KORVANE_SIMULATED_HOST
        testing::set_environment("LOCALAPPDATA", saved_local_ ? saved_local_->string() : "");
        std::error_code ignored;
        fs::remove_all(local_, ignored);
#endif
        RegistrySandbox::TearDown();
    }

    // Names are made unique so that real entries of the machine are never touched.
    void add_uninstall_entry(const std::string& name) {
        const std::string unique = name + " KorvaneTest" + std::to_string(std::random_device()());
        ASSERT_TRUE(reg::Key::create(reg::Hive::CurrentUser, std::string(kUninstall) + "\\" + unique, reg::Access::All).ok());
        // Recorded only once the key exists: a failed ASSERT returns from this method before
        // reaching here.
        added_keys_.push_back(unique);
    }

    static fs::path local_app_data() { return platform::local_app_data_from_environment().value(); }

private:
    std::vector<std::string> added_keys_;
#ifndef KORVANE_SIMULATED_HOST
    fs::path local_;
    std::optional<fs::path> saved_local_;
#endif
};

TEST_F(MedalDetectionTest, UninstallSubkeyNameContainingMedalInAnyCase) {
    // Near misses first: "Metal" differs from "Medal" by one letter, and the added suffix does not
    // contain it either.
    add_uninstall_entry("Metal Gear");
    add_uninstall_entry("{0A1B2C3D}");
    EXPECT_FALSE(medal_installed());
    add_uninstall_entry("com.MEDAL.desktop");
    EXPECT_TRUE(medal_installed());
}

TEST_F(MedalDetectionTest, ProgramFileAloneIsEnough) {
    fs::create_directories(local_app_data() / "Medal");
    EXPECT_FALSE(medal_installed());  // the folder without the program
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // next check.
    std::ofstream(local_app_data() / "Medal" / "Medal.exe") << "MZ";
    EXPECT_TRUE(medal_installed());
}

TEST_F(MedalDetectionTest, MedalValuesOutsideSubkeyNamesDoNotCount) {
    add_uninstall_entry("Some Recorder");
    auto key = reg::Key::open(reg::Hive::CurrentUser, kUninstall, reg::Access::All);
    ASSERT_TRUE(key.ok());
    ASSERT_TRUE(key->set_value("MedalInstallPath", reg::type::kSz, platform::reg_sz_bytes("C:\\Medal")).ok());
    EXPECT_FALSE(medal_installed());
    (void)key->delete_value("MedalInstallPath");
}

}  // namespace
}  // namespace korvane::services::inventory
