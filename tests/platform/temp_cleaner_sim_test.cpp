// Emptying a temporary folder on the simulated host, against links planted in it and folders
// swapped for links while it is being emptied.
#include "platform/temp_cleaner.h"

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

class TempCleanerSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device device;
        dir_ = fs::temp_directory_path() / ("korvane-temp-" + std::to_string(device()) + "-" + std::to_string(device()));
        fs::create_directories(temp());
        fs::create_directories(outside() / "deep");
        fs::create_directories(outside() / "b");
        put(outside() / "precious.txt");
        put(outside() / "deep" / "precious.bin");
        // Where a walker that goes by path would land after Temp/a became a link to this folder.
        put(outside() / "b" / "x.tmp");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    fs::path temp() const { return dir_ / "Temp"; }
    // What the temporary folder's links point to: never to be touched.
    fs::path outside() const { return dir_ / "System32"; }

    static void put(const fs::path& file) { std::ofstream(file, std::ios::binary) << file.filename().string(); }

    // Every path under `folder`, relative to it.
    static std::set<std::string> tree(const fs::path& folder) {
        std::set<std::string> paths;
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
            paths.insert(it->path().lexically_relative(folder).string());
        }
        return paths;
    }

    const std::set<std::string> kOutside{"b", "b/x.tmp", "deep", "deep/precious.bin", "precious.txt"};
    fs::path dir_;
};

TEST_F(TempCleanerSimTest, EmptiesNestedFoldersAndDeletesLinksAsLinks) {
    fs::create_directories(temp() / "setup-1234" / "nested");
    put(temp() / "setup-1234" / "nested" / "payload.bin");
    put(temp() / "log.txt");
    fs::create_directory_symlink(outside(), temp() / "folder-link");
    fs::create_directory_symlink(outside(), temp() / "setup-1234" / "inner-link");
    fs::create_symlink(outside() / "precious.txt", temp() / "file-link");
    fs::create_symlink(temp() / "missing", temp() / "dangling");

    const auto emptied = empty_folder_in_place(temp());
    ASSERT_TRUE(emptied.ok()) << emptied.error().message;
    EXPECT_TRUE(fs::is_directory(temp()));
    EXPECT_EQ(tree(temp()), std::set<std::string>{});
    EXPECT_EQ(tree(outside()), kOutside);
    EXPECT_EQ(emptied->deleted, 8u);
    EXPECT_EQ(emptied->left, 0u);
}

// Between the listing and the open, another program of the user puts a link where a folder was
// (at the top, and below a folder already entered): the walk deletes the link and what is left of
// the folder it moved, and nothing it points to.
TEST_F(TempCleanerSimTest, FolderSwappedForALinkAfterTheListingRedirectsNothing) {
    fs::create_directories(temp() / "a" / "b");
    put(temp() / "a" / "b" / "x.tmp");
    fs::create_directories(temp() / "c");
    put(temp() / "c" / "y.tmp");

    int swaps = 0;
    const auto swap_for_link = [&](const fs::path& entry) {
        const fs::path relative = entry.lexically_relative(temp());
        // "c" is swapped just before it is opened; "a" once the walk is inside it.
        const fs::path swapped = relative == "c" ? temp() / "c" : relative == fs::path("a") / "b" ? temp() / "a" : fs::path();
        if (swapped.empty()) return;
        fs::rename(swapped, dir_ / ("moved-" + swapped.filename().string()));
        fs::create_directory_symlink(outside(), swapped);
        ++swaps;
    };
    const auto emptied = empty_folder_in_place(temp(), swap_for_link);
    ASSERT_TRUE(emptied.ok()) << emptied.error().message;
    EXPECT_EQ(swaps, 2);
    EXPECT_EQ(tree(outside()), kOutside);
    // The moved "a" was emptied through the descriptor opened before the swap; its link stays
    // (it was not a folder any more when the walk came back to remove it) and is caught next time.
    EXPECT_EQ(tree(dir_ / "moved-a"), std::set<std::string>{});
    EXPECT_EQ(tree(temp()), std::set<std::string>{"a"});
    EXPECT_TRUE(fs::is_symlink(temp() / "a"));
    EXPECT_TRUE(empty_folder_in_place(temp()).ok());
    EXPECT_EQ(tree(temp()), std::set<std::string>{});
    EXPECT_EQ(tree(outside()), kOutside);
}

TEST_F(TempCleanerSimTest, TempThatIsItselfALinkIsRefusedWhole) {
    const fs::path linked = dir_ / "LinkedTemp";
    fs::create_directory_symlink(outside(), linked);
    const auto emptied = empty_folder_in_place(linked);
    ASSERT_FALSE(emptied.ok());
    EXPECT_EQ(emptied.error().code, file_error::kLink);
    EXPECT_EQ(tree(outside()), kOutside);

    const auto missing = empty_folder_in_place(dir_ / "missing");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, 2u);
}

}  // namespace
}  // namespace korvane::platform
