// Windows only: emptying a temporary folder by handle, under Wine: what is in use stays, read-only
// files go, the folders being walked cannot be renamed away meanwhile, and links are deleted as links.
#include "platform/temp_cleaner.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "platform/files.h"

namespace korvane::platform {
namespace {

namespace fs = std::filesystem;

// Whether this Windows shows `link` as what it is when opened as itself: Wine 8 makes symbolic
// links but opens them as their targets, so the link checks cannot be seen there.
bool opened_as_link(const std::filesystem::path& link) {
    const HANDLE handle = CreateFileW(link.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool got = GetFileInformationByHandle(handle, &information) != FALSE;
    CloseHandle(handle);
    return got && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

class TempCleanerWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device device;
        dir_ = fs::temp_directory_path() / ("korvane-temp-" + std::to_string(device()));
        fs::create_directories(temp());
        fs::create_directories(outside());
        std::ofstream(outside() / "precious.txt") << "keep";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(temp() / "readonly.txt", fs::perms::owner_write, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }

    fs::path temp() const { return dir_ / "Temp"; }
    fs::path outside() const { return dir_ / "System32"; }

    static std::set<std::string> tree(const fs::path& folder) {
        std::set<std::string> paths;
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
            paths.insert(it->path().lexically_relative(folder).generic_string());
        }
        return paths;
    }

    fs::path dir_;
};

TEST_F(TempCleanerWin32Test, DeletesWhatItCanAndLeavesWhatIsInUse) {
    fs::create_directories(temp() / "setup" / "nested");
    std::ofstream(temp() / "setup" / "nested" / "payload.bin") << "x";
    std::ofstream(temp() / "readonly.txt") << "x";
    SetFileAttributesW((temp() / "readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    std::ofstream(temp() / "in-use.log") << "x";
    // Held as a program that writes its log holds it: no delete sharing.
    const HANDLE held = CreateFileW((temp() / "in-use.log").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    const auto emptied = empty_folder_in_place(temp());
    CloseHandle(held);
    ASSERT_TRUE(emptied.ok()) << emptied.error().message;
    EXPECT_EQ(tree(temp()), std::set<std::string>{"in-use.log"});
    EXPECT_EQ(emptied->deleted, 4u);
    EXPECT_EQ(emptied->left, 1u);
    EXPECT_TRUE(fs::is_directory(temp()));
}

// While the walk is inside a folder, nobody can rename that folder or the ones above it, so no
// link can take their place and redirect the names below them.
TEST_F(TempCleanerWin32Test, FoldersBeingWalkedCannotBeRenamedAway) {
    fs::create_directories(temp() / "a" / "b");
    std::ofstream(temp() / "a" / "b" / "x.tmp") << "x";
    int tries = 0;
    const auto try_to_move = [&](const fs::path& entry) {
        if (entry.filename() != "x.tmp") return;
        for (const fs::path& folder : {temp() / "a", temp() / "a" / "b"}) {
            ++tries;
            EXPECT_FALSE(MoveFileExW(folder.c_str(), (dir_ / "moved").c_str(), 0)) << folder;
        }
        EXPECT_FALSE(MoveFileExW(temp().c_str(), (dir_ / "moved").c_str(), 0)) << "the top folder";
    };
    const auto emptied = empty_folder_in_place(temp(), try_to_move);
    ASSERT_TRUE(emptied.ok()) << emptied.error().message;
    EXPECT_EQ(tries, 2);
    EXPECT_FALSE(fs::exists(dir_ / "moved"));
    EXPECT_EQ(tree(temp()), std::set<std::string>{});
}

// A symbolic link in Temp to a folder elsewhere goes as a link; what it points to stays. Wine
// builds that cannot make links skip this.
TEST_F(TempCleanerWin32Test, LinksAreDeletedAsLinks) {
    const fs::path link = temp() / "junction";
    if (!CreateSymbolicLinkW(link.c_str(), outside().c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "this Windows cannot make a symbolic link here (error " << GetLastError() << ")";
    }
    if (!opened_as_link(link)) GTEST_SKIP() << "this Windows opens a symbolic link as its target";
    const auto emptied = empty_folder_in_place(temp());
    ASSERT_TRUE(emptied.ok()) << emptied.error().message;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_EQ(tree(outside()), std::set<std::string>{"precious.txt"});

    ASSERT_TRUE(CreateSymbolicLinkW(link.c_str(), outside().c_str(),
                                    SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
    const auto refused = empty_folder_in_place(link);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, file_error::kLink);
    EXPECT_EQ(tree(outside()), std::set<std::string>{"precious.txt"});
}

}  // namespace
}  // namespace korvane::platform
