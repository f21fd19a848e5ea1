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

namespace korvane::services::startup_programs {
namespace {

namespace reg = platform::registry;
namespace fs = std::filesystem;

// Used with the CurrentUser hive, and the next constant with LocalMachine. Registry names ignore
// letter case, so the hive passed beside the path is what tells the two keys apart.
constexpr const char* kUserApprovedFolder =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";
constexpr const char* kMachineApprovedFolder =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";

class StartupProgramsSimTest : public testing::RegistrySandbox {
protected:
    // The base class sets up first. The variable then points the simulated host at the
    // "powershell" program beside KORVANE_EXE, which answers from the shortcut files on disk, so
    // the folder tests see real entries.
    void SetUp() override {
        RegistrySandbox::SetUp();
        testing::set_environment("KORVANE_SIM_POWERSHELL", (fs::path(KORVANE_EXE).parent_path() / "powershell").string());
    }
    // The variable belongs to the whole process and would otherwise carry over into later tests.
    void TearDown() override {
        testing::unset_environment("KORVANE_SIM_POWERSHELL");
        RegistrySandbox::TearDown();
    }

    // Binary mode keeps "\r\n" exactly as the test wrote it. The stream is a temporary that closes
    // at the end of the statement, so the file is complete before a command reads the folder.
    static void write_file(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    testing::CommandCaller caller_;
};

TEST_F(StartupProgramsSimTest, ListsTheShortcutsOfBothStartupFolders) {
    const fs::path user = platform::sim::user_startup_folder();
    const fs::path common = platform::sim::common_startup_folder();
    // The blanks and the carriage return after the target must be trimmed, and the Arguments line
    // stays out of the listed command: the expected text ends at "Update.exe".
    write_file(user / "Discord.lnk", "TargetPath=C:\\Users\\Me\\Discord\\Update.exe  \r\nArguments=--start\r\n");
    // Has a valid target line but the wrong extension, so it must be missing from the result.
    write_file(user / "Notes.txt", "TargetPath=C:\\notes.exe\n");
    // The extension matches in upper case too, and a shortcut without a target is still listed,
    // with an empty command.
    write_file(user / "Broken.LNK", "not a shortcut\n");
    write_file(common / "Steam.lnk", "TargetPath=C:\\Steam\\steam.exe\n");
    write_file(common / "Tray.lnk", "TargetPath=C:\\Tray\\tray.exe\n");
    // One byte is enough to switch an entry off, because 3 has its lowest bit set. A failed ASSERT
    // in here leaves only the lambda, not the test.
    const auto approve = [](reg::Hive hive, const char* subkey, const char* value_name) {
        auto key = reg::Key::create(hive, subkey, reg::Access::All);
        ASSERT_TRUE(key.ok());
        ASSERT_TRUE(key->set_value(value_name, reg::type::kBinary, std::vector<std::uint8_t>{3}).ok());
    };
    // Windows reads a shortcut's switch by its file name, under the key of its folder's scope:
    // a value under the base name, or the other scope's key, switches nothing.
    approve(reg::Hive::LocalMachine, kMachineApprovedFolder, "Steam.lnk");
    // This name matches the file, so Discord lists as off. "Broken" lacks its extension and
    // "Tray.lnk" sits under the user's key while its file is in the common folder, so both stay
    // on.
    approve(reg::Hive::CurrentUser, kUserApprovedFolder, "Discord.lnk");
    approve(reg::Hive::CurrentUser, kUserApprovedFolder, "Broken");
    approve(reg::Hive::CurrentUser, kUserApprovedFolder, "Tray.lnk");
    // The same program in the Run key is listed once more, not merged.
    auto run = reg::Key::create(reg::Hive::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", reg::Access::All);
    ASSERT_TRUE(run.ok());
    ASSERT_TRUE(run->set_value("discord", reg::type::kSz, platform::reg_sz_bytes("C:\\Discord.exe")).ok());

    const Reply reply = caller_.call("list_startup_programs");
    ASSERT_TRUE(reply.ok());
    // "discord" and "Discord" are equal in lower case, so they keep the order in which they were
    // gathered: the Run key's entry before the folder's.
    EXPECT_EQ(*reply, Json::parse(R"([
        {"name": "Broken", "command": "", "hive": "Folder", "enabled": true},
        {"name": "discord", "command": "C:\\Discord.exe", "hive": "HKCU", "enabled": true},
        {"name": "Discord", "command": "C:\\Users\\Me\\Discord\\Update.exe", "hive": "Folder", "enabled": false},
        {"name": "Steam", "command": "C:\\Steam\\steam.exe", "hive": "FolderAll", "enabled": false},
        {"name": "Tray", "command": "C:\\Tray\\tray.exe", "hive": "FolderAll", "enabled": true}
    ])"));
}

TEST_F(StartupProgramsSimTest, MachineWideEntriesNeedAdministratorRights) {
    write_machine_json(R"({"elevated": false})");
    const std::pair<const char*, const char*> machine_wide[] = {
        {"HKLM", "Cannot open HKLM StartupApproved: Access is denied. (os error 5)"},
        // The common Startup folder's switches are machine-wide too.
        {"FolderAll", "Cannot open HKLM StartupApproved\\StartupFolder: Access is denied. (os error 5)"},
    };
    // The test creates no entry called "Agent": the refusal comes from opening the machine-wide
    // key, and the error text names which of the two keys it was.
    for (const auto& [hive, text] : machine_wide) {
        const Reply reply = caller_.call("set_startup_enabled", {{"name", "Agent"}, {"hive", hive}, {"enabled", false}});
        ASSERT_FALSE(reply.ok()) << hive;
        EXPECT_EQ(reply.error(), text);
    }
    // These two switches are kept in the current user's hive, which can be written without
    // administrator rights.
    for (const char* hive : {"HKCU", "Folder"}) {
        const Reply user = caller_.call("set_startup_enabled", {{"name", "Agent"}, {"hive", hive}, {"enabled", false}});
        EXPECT_TRUE(user.ok()) << hive << ": " << user.error();
    }
}

}  // namespace
}  // namespace korvane::services::startup_programs
