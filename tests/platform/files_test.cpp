// Whole-file reads, folder creation and atomic replacement on both hosts.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace korvane::platform {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder under the system's temporary directory and removes it afterwards.
// The tests call the file functions inside it, then compare the outcome with what standard streams
// and directory listings show.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device device;
        // Two random draws keep runs apart; create_directories accepts an existing folder, so a
        // clash would go unnoticed.
        dir_ = fs::temp_directory_path() /
               ("korvane-files-" + std::to_string(device()) + "-" + std::to_string(device()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code, a failed removal is not thrown out of the teardown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    const fs::path& dir() const { return dir_; }

    // Directory order is unspecified, so the list is compared whole only where a single name is
    // expected.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // Read back without the code under test.
    static std::string bytes_of(const fs::path& file) {
        // Binary mode matters on Windows, where text mode would turn \r\n into \n and hide a
        // difference.
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

private:
    fs::path dir_;
};

TEST_F(FilesTest, ReplaceWritesExactBytesAndLeavesOnlyTheTarget) {
    const fs::path file = dir() / "data.bin";
    // Line breaks, NUL and high bytes must not be translated; the second write is shorter.
    const std::string first = std::string("one\r\ntwo\n\0three\xFF", 16) + std::string(100'000, 'x');
    // One byte after 16 + 100,000 = 100,016, so any tail left from the first content would show.
    const std::string second = "\n";

    ASSERT_TRUE(replace_file_atomically(file, first).ok());
    EXPECT_EQ(bytes_of(file), first);
    EXPECT_EQ(*read_whole_file(file), first);

    ASSERT_TRUE(replace_file_atomically(file, second).ok());
    EXPECT_EQ(bytes_of(file), second);
    EXPECT_EQ(*read_whole_file(file), second);

    // Empty content leaves an empty file in place, not a missing one.
    ASSERT_TRUE(replace_file_atomically(file, "").ok());
    EXPECT_EQ(*read_whole_file(file), "");
    EXPECT_EQ(entries(), std::vector<std::string>{"data.bin"});
}

TEST_F(FilesTest, FailuresCarryTheWin32CodeAndText) {
    fs::create_directories(dir() / "folder");
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // cases use it.
    std::ofstream(dir() / "plain", std::ios::binary) << "x";
    struct Case {
        const char* name;
        OsResult<void> result;
        std::uint32_t code;
    };
    // Drops the bytes and keeps the error, so reads fit the same table as the other calls.
    const auto read_error = [](const fs::path& file) -> OsResult<void> {
        auto bytes = read_whole_file(file);
        if (!bytes) return fail(bytes.error());
        return {};
    };
    // Every call runs while this table is built, before the loop checks any result. A missing last
    // name gives 2, a missing folder on the way gives 3.
    const Case cases[] = {
        {"read missing file", read_error(dir() / "missing"), 2},
        {"read in missing folder", read_error(dir() / "missing" / "file"), 3},
        {"read a folder", read_error(dir() / "folder"), 5},
        {"replace in missing folder", replace_file_atomically(dir() / "missing" / "file", "x"), 3},
        {"replace a folder", replace_file_atomically(dir() / "folder", "x"), 5},
        {"create over a file", create_folder_tree(dir() / "plain"), 183},
        {"create under a file", create_folder_tree(dir() / "plain" / "sub"), 183},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.result.ok());
        EXPECT_EQ(c.result.error().code, c.code);
        EXPECT_EQ(c.result.error().message, system_error_text(c.code));
    }
    // Failed replacements leave no temporary file behind.
    EXPECT_EQ(entries().size(), 2u);
    // Neither the read nor the replacement may create the missing parent.
    EXPECT_FALSE(fs::exists(dir() / "missing"));
}

TEST_F(FilesTest, CreateFolderTreeMakesMissingParentsAndAcceptsAnExistingFolder) {
    const fs::path deep = dir() / "a" / "b" / "c";
    ASSERT_TRUE(create_folder_tree(deep).ok());
    EXPECT_TRUE(fs::is_directory(deep));
    // An existing folder is a success, unlike the existing file that gives 183 above.
    EXPECT_TRUE(create_folder_tree(deep).ok());
    EXPECT_TRUE(create_folder_tree(dir() / "a").ok());
}

}  // namespace
}  // namespace korvane::platform
