// Reading a file a user named, on both hosts: only a regular file, and never more than the cap.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace korvane::platform {
namespace {

namespace fs = std::filesystem;

// Writes small files into a temporary folder and checks what read_regular_file makes of them: the
// exact bytes when they fit the cap, otherwise an error whose code and text give the reason. The
// fixture makes a new folder for each test and removes it afterwards, and put adds a file and
// returns its path. The refusal messages begin with the path as UTF-8, which shown produces by
// copying the char8_t text into an ordinary string.
std::string shown(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device device;
        folder_ = fs::temp_directory_path() / ("korvane-regular-" + std::to_string(device()) + "-" + std::to_string(device()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path put(const std::string& name, const std::string& bytes) const {
        const fs::path file = folder_ / name;
        // Binary mode keeps Windows from turning \n into \r\n, which would change the sizes the
        // caps are measured against. The unnamed stream closes at the end of the statement, so the
        // file is complete before its path is returned.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
};

TEST_F(RegularFileTest, ReadsUpToTheCapExactly) {
    // The length 7 is given because the literal contains a NUL, where the conversion would
    // otherwise stop; 7 + 993 makes 1000, exactly the smaller cap.
    const std::string bytes = std::string("a\r\nb\0c\xFF", 7) + std::string(993, 'x');  // 1000 bytes
    const fs::path file = put("data.bin", bytes);
    for (const std::size_t cap : {std::size_t{1000}, std::size_t{1'000'000}}) {
        const auto read = read_regular_file(file, cap);
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(*read, bytes);
    }
    EXPECT_EQ(*read_regular_file(put("empty", ""), 0), "");
}

TEST_F(RegularFileTest, RefusalsSayWhatTheFileIs) {
    // One byte over the cap of 1000, the smallest excess that must be refused.
    const fs::path file = put("big.json", std::string(1001, ' '));
    const auto too_large = read_regular_file(file, 1000);
    ASSERT_FALSE(too_large.ok());
    EXPECT_EQ(too_large.error().code, file_error::kTooLarge);
    EXPECT_EQ(too_large.error().message, shown(file) + " is larger than 1000 bytes (os error 223)");

    const auto folder_read = read_regular_file(folder(), 1000);
    ASSERT_FALSE(folder_read.ok());
    EXPECT_EQ(folder_read.error().code, file_error::kNotRegularFile);
    EXPECT_EQ(folder_read.error().message, shown(folder()) + " is not a regular file (os error 222)");

    const auto missing = read_regular_file(folder() / "missing.json", 1000);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, 2u);
}

}  // namespace
}  // namespace korvane::platform
