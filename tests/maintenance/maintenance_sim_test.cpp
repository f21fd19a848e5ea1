// The maintenance actions on the simulated host, through the real PowerShell stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/sim/sim_root.h"
#include "services/maintenance/clear_temp.h"
#include "services/maintenance/scripts.h"
#include "tests/support/command_call.h"
#include "tests/support/sim_stand_in.h"

namespace korvane::services::maintenance {
namespace {

namespace fs = std::filesystem;

class SimMaintenanceTest : public testing::SimStandInSandbox {
protected:
    testing::CommandCaller caller_;
};

TEST_F(SimMaintenanceTest, FreeRamCountsTheOtherProcesses) {
    const Reply reply = caller_.call("free_system_ram");
    ASSERT_TRUE(reply.ok()) << reply.error();
    const Json& result = reply.value();
    std::vector<std::string> keys;
    for (const auto& [key, value] : result.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"before_used_gb", "after_used_gb", "freed_gb", "processes_trimmed"}));
    // Linux has nothing to trim; the simulated host counts the other processes it would ask.
    EXPECT_GE(result["processes_trimmed"].get<std::uint64_t>(), 1u);
    EXPECT_GE(result["freed_gb"].get<double>(), 0.0);
}

TEST_F(SimMaintenanceTest, ClearTempEmptiesBothTempFoldersButKeepsThem) {
    const fs::path user_temp = platform::sim::user_temp();
    const fs::path windows_temp = platform::sim::windows_temp();
    fs::create_directories(user_temp / "setup-1234" / "nested");
    std::ofstream(user_temp / "setup-1234" / "nested" / "payload.bin") << std::string(4096, 'x');
    std::ofstream(user_temp / "log.txt") << "log";
    std::ofstream(windows_temp / "cab_1.tmp") << "cab";

    const Reply reply = caller_.call("clear_temp_files");
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_TRUE(reply.value().is_number_unsigned());
    EXPECT_TRUE(fs::is_directory(user_temp));
    EXPECT_TRUE(fs::is_directory(windows_temp));
    EXPECT_TRUE(fs::is_empty(user_temp));
    EXPECT_TRUE(fs::is_empty(windows_temp));
}

// One script cleans the temporary folders, whether the command or the catalogue's tweak runs it:
// the command's text is the catalogue's as the page's build assembles it, byte for byte.
TEST(ClearTempScriptTest, IsTheCataloguesDeleteTempFilesScript) {
    std::ifstream file(KORVANE_BUILTIN_CATALOGUE);
    std::stringstream text;
    text << file.rdbuf();
    const Json catalogue = Json::parse(text.str());
    ASSERT_TRUE(catalogue.contains("delete_temp_files"));
    EXPECT_EQ(catalogue["delete_temp_files"].value("apply_script", ""), std::string(kClearTempScript));
    EXPECT_TRUE(kClearTempScript.ends_with("\nexit 0"));
}

TEST_F(SimMaintenanceTest, ExplorerRestartIsTheCoresOwnAndAnswersNothingPrinted) {
    const Reply reply = caller_.call("restart_explorer");
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply.value(), "");
    // Noted by the simulated host's restart; no PowerShell ran for it.
    EXPECT_TRUE(fs::exists(sim_root() / "explorer_restarts.log"));
    EXPECT_FALSE(fs::exists(sim_root() / "journal.log"));
}

// The signed-in user's Temp is the one cleaned, whoever the process runs as; when it cannot be
// found the command says so and deletes nothing, not even in Windows' Temp.
TEST_F(SimMaintenanceTest, ClearTempCleansTheSignedInUsersTempOrNothing) {
    const fs::path own_temp = platform::sim::user_temp();
    const fs::path windows_temp = platform::sim::windows_temp();
    const fs::path signed_in_local = sim_root() / "Users" / "Player" / "AppData" / "Local";
    fs::create_directories(signed_in_local / "Temp");
    const auto plant = [&] {
        for (const fs::path& folder : {own_temp, windows_temp, signed_in_local / "Temp"}) {
            std::ofstream(folder / "left.tmp") << "x";
        }
    };

    struct Case {
        const char* name;
        std::optional<platform::SessionUsers> users;
        const char* error;
    };
    const Case cases[] = {
        {"no session", std::nullopt, "Cannot find the signed-in user's temporary folder; nothing was cleaned"},
        {"no folder", platform::SessionUsers{"PC\\Admin", "PC\\Player", false, std::nullopt},
         "Cannot find the signed-in user's temporary folder; nothing was cleaned"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plant();
        const auto cleaned = clear_temp_files(c.users);
        ASSERT_FALSE(cleaned.ok());
        EXPECT_EQ(cleaned.error(), c.error);
        for (const fs::path& folder : {own_temp, windows_temp, signed_in_local / "Temp"}) {
            EXPECT_TRUE(fs::exists(folder / "left.tmp")) << folder;
        }
    }

    plant();
    const auto cleaned = clear_temp_files(platform::SessionUsers{"PC\\Admin", "PC\\Player", false, signed_in_local});
    ASSERT_TRUE(cleaned.ok()) << cleaned.error();
    EXPECT_TRUE(fs::is_empty(signed_in_local / "Temp"));
    EXPECT_TRUE(fs::is_empty(windows_temp));
    EXPECT_TRUE(fs::exists(own_temp / "left.tmp")) << "the elevated account's own Temp is not the user's";
}

// A link in Temp to a folder elsewhere is deleted as the link: its target keeps its files. The
// command cleans natively; no PowerShell runs for it.
TEST_F(SimMaintenanceTest, ClearTempDeletesLinksNotWhatTheyPointTo) {
    const fs::path elsewhere = sim_root() / "Windows" / "System32" / "drivers";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "disk.sys") << "driver";
    fs::create_directory_symlink(elsewhere, platform::sim::user_temp() / "junction");
    fs::create_directory_symlink(elsewhere, platform::sim::windows_temp() / "junction");

    const Reply reply = caller_.call("clear_temp_files");
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_TRUE(fs::is_empty(platform::sim::user_temp()));
    EXPECT_TRUE(fs::is_empty(platform::sim::windows_temp()));
    EXPECT_TRUE(fs::exists(elsewhere / "disk.sys"));
    EXPECT_FALSE(fs::exists(sim_root() / "journal.log"));
}

TEST_F(SimMaintenanceTest, ElevationAndBatteryComeFromMachineJson) {
    struct Case {
        const char* machine;
        bool elevated;
        bool laptop;
    };
    const Case cases[] = {
        {R"({"elevated": true, "battery_flag": 128})", true, false},
        {R"({"elevated": false, "battery_flag": 255})", false, false},
        {R"({"battery_flag": 0})", true, true},  // a battery between 33 and 66 %
        {R"({"battery_flag": 9})", true, true},  // high and charging
        {R"({"battery_flag": 4})", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        write_machine_json(c.machine);
        EXPECT_EQ(caller_.call("is_elevated").value(), c.elevated);
        EXPECT_EQ(caller_.call("is_laptop").value(), c.laptop);
    }
}

}  // namespace
}  // namespace korvane::services::maintenance
