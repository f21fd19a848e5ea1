// Startup programs on the simulated host: the Startup folders through the simulated machine's
// PowerShell stand-in, and a machine without administrator rights.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/registry.h"
#include "platform/sim/sim_root.h"
#include "platform/utf16.h"
#include "tests/support/command_call.h"
#include "tests/support/fake_powershell.h"
#include "tests/support/registry_sandbox.h"

namespace korvane::startup_programs {
namespace {

namespace reg = platform::registry;
namespace fs = std::filesystem;

constexpr const char* kUserApprovedFolder =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";

class StartupProgramsSimTest : public testing::RegistrySandbox {
protected:
    void SetUp() override {
        RegistrySandbox::SetUp();
        testing::set_environment("KORVANE_SIM_POWERSHELL", (fs::path(KORVANE_EXE).parent_path() / "powershell").string());
    }
    void TearDown() override {
        testing::unset_environment("KORVANE_SIM_POWERSHELL");
        RegistrySandbox::TearDown();
    }

    static void write_file(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    testing::CommandCaller caller_;
};

TEST_F(StartupProgramsSimTest, ListsTheShortcutsOfBothStartupFolders) {
    const fs::path user = platform::sim::user_startup_folder();
    const fs::path common = platform::sim::common_startup_folder();
    write_file(user / "Discord.lnk", "TargetPath=C:\\Users\\Me\\Discord\\Update.exe  \r\nArguments=--start\r\n");
    write_file(user / "Notes.txt", "TargetPath=C:\\notes.exe\n");
    write_file(user / "Broken.LNK", "not a shortcut\n");
    write_file(common / "Steam.lnk", "TargetPath=C:\\Steam\\steam.exe\n");
    {
        auto key = reg::Key::create(reg::Hive::CurrentUser, kUserApprovedFolder, reg::Access::All);
        ASSERT_TRUE(key.ok());
        ASSERT_TRUE(key->set_value("Steam", reg::type::kBinary, std::vector<std::uint8_t>{3}).ok());
    }
    // The same program in the Run key is listed once more, not merged.
    auto run = reg::Key::create(reg::Hive::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", reg::Access::All);
    ASSERT_TRUE(run.ok());
    ASSERT_TRUE(run->set_value("discord", reg::type::kSz, platform::reg_sz_bytes("C:\\Discord.exe")).ok());

    const Reply reply = caller_.call("list_startup_programs");
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(*reply, Json::parse(R"([
        {"name": "Broken", "command": "", "hive": "Folder", "enabled": true},
        {"name": "discord", "command": "C:\\Discord.exe", "hive": "HKCU", "enabled": true},
        {"name": "Discord", "command": "C:\\Users\\Me\\Discord\\Update.exe", "hive": "Folder", "enabled": true},
        {"name": "Steam", "command": "C:\\Steam\\steam.exe", "hive": "FolderAll", "enabled": false}
    ])"));
}

TEST_F(StartupProgramsSimTest, MachineWideEntryNeedsAdministratorRights) {
    write_machine_json(R"({"elevated": false})");
    const Reply machine = caller_.call("set_startup_enabled", {{"name", "Agent"}, {"hive", "HKLM"}, {"enabled", false}});
    ASSERT_FALSE(machine.ok());
    EXPECT_EQ(machine.error(), "Cannot open HKLM StartupApproved: Access is denied. (os error 5)");
    // Per-user keys switch the common folder's shortcuts too, so they need no elevation.
    for (const char* hive : {"HKCU", "Folder", "FolderAll"}) {
        const Reply user = caller_.call("set_startup_enabled", {{"name", "Agent"}, {"hive", hive}, {"enabled", false}});
        EXPECT_TRUE(user.ok()) << hive << ": " << user.error();
    }
}

}  // namespace
}  // namespace korvane::startup_programs
