// The machine's data folder on the simulated host: inside the simulated ProgramData, changed by its
// owner (the elevated program) only and read by anyone, whoever made it first.
#include "platform/machine_data.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/registry_sandbox.h"

namespace korvane::platform {
namespace {

namespace fs = std::filesystem;

class MachineDataSimTest : public testing::RegistrySandbox {
protected:
    fs::path expected() const { return sim_root() / "ProgramData" / "Korvane"; }

    static unsigned mode_of(const fs::path& folder) {
        struct stat info {};
        return ::lstat(folder.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
};

TEST_F(MachineDataSimTest, FolderIsMadeUnderTheSimulatedProgramDataForItsOwnerToChange) {
    EXPECT_EQ(machine_data_folder_to_read().error().code, 2u) << "reading makes nothing";
    const auto folder = machine_data_folder();
    ASSERT_TRUE(folder.ok()) << folder.error().message;
    EXPECT_EQ(*folder, expected());
    EXPECT_TRUE(fs::is_directory(*folder));
    EXPECT_EQ(mode_of(*folder), 0755u);
    // Asked again, the same folder; a reader is shown it too.
    EXPECT_EQ(machine_data_folder().value(), expected());
    EXPECT_EQ(machine_data_folder_to_read().value(), expected());
}

TEST_F(MachineDataSimTest, FolderMadeBeforehandIsClosedToOthersWriting) {
    fs::create_directories(expected());
    fs::permissions(expected(), fs::perms::all);
    ASSERT_TRUE(machine_data_folder().ok());
    EXPECT_EQ(mode_of(expected()), 0755u);
}

TEST_F(MachineDataSimTest, AnUnelevatedProcessMayReadButNotWrite) {
    ASSERT_TRUE(machine_data_folder().ok());
    fs::permissions(expected(), fs::perms::all);
    write_machine_json(R"({"elevated": false})");
    const auto refused = machine_data_folder();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, 5u);
    EXPECT_EQ(mode_of(expected()), 0777u) << "and changes nothing";
    EXPECT_EQ(machine_data_folder_to_read().value(), expected());
}

TEST_F(MachineDataSimTest, LinkInItsPlaceIsRefused) {
    const fs::path elsewhere = sim_root() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::permissions(elsewhere, fs::perms(0700));
    fs::create_directories(expected().parent_path());
    fs::create_directory_symlink(elsewhere, expected());
    const auto folder = machine_data_folder();
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().code, 5u);
    EXPECT_EQ(machine_data_folder_to_read().error().code, 5u) << "nor read through";
    EXPECT_EQ(mode_of(elsewhere), 0700u) << "the link's target is left as it was";
}

}  // namespace
}  // namespace korvane::platform
