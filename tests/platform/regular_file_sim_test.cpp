// Reading a file a user named on the simulated host: what would block or never end is refused at
// once, and a huge file is refused without being read.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

namespace korvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RegularFileSimTest : public ::testing::Test {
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
    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
};

TEST_F(RegularFileSimTest, PipesDevicesAndHugeFilesAreRefusedAtOnce) {
    // A FIFO nobody writes to: an ordinary open would wait for a writer for ever.
    const fs::path fifo = folder() / "pipe.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // 50 MB that cost no disk: refused from its size, not after reading it.
    const fs::path huge = folder() / "huge.json";
    {
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 50 * 1024 * 1024), 0);
        ::close(fd);
    }
    // A link to a FIFO is as much a FIFO.
    const fs::path link = folder() / "link.json";
    fs::create_symlink(fifo, link);

    const struct {
        fs::path path;
        std::uint32_t code;
    } cases[] = {
        {fifo, file_error::kNotRegularFile},
        {link, file_error::kNotRegularFile},
        {"/dev/zero", file_error::kNotRegularFile},  // endless
        {"/dev/null", file_error::kNotRegularFile},
        {huge, file_error::kTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        const auto started = std::chrono::steady_clock::now();
        const auto read = read_regular_file(c.path, 1024 * 1024);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().code, c.code);
    }
}

}  // namespace
}  // namespace korvane::platform
