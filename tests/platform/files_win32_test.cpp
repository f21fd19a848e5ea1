// Windows only: replacing a file that another handle holds open without sharing.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include "platform/files.h"

namespace korvane::platform {
namespace {

namespace fs = std::filesystem;

// Owns a handle opened with no sharing at all, as a program that locks its file does.
class ExclusiveOpen {
public:
    explicit ExclusiveOpen(const fs::path& file)
        : handle_(CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ExclusiveOpen(const ExclusiveOpen&) = delete;
    ExclusiveOpen& operator=(const ExclusiveOpen&) = delete;
    ~ExclusiveOpen() {
        if (valid()) CloseHandle(handle_);
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// A file held for a moment (an indexer or a scanner reading it) is replaced once it is let go.
TEST(FilesWin32Test, TargetHeldBrieflyIsReplacedAfterwards) {
    std::random_device device;
    const fs::path dir = fs::temp_directory_path() / ("korvane-files-" + std::to_string(device()));
    fs::create_directories(dir);
    const fs::path file = dir / "held.json";
    ASSERT_TRUE(replace_file_atomically(file, "old").ok());

    auto lock = std::make_unique<ExclusiveOpen>(file);
    ASSERT_TRUE(lock->valid());
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        lock.reset();
    });
    const auto replaced = replace_file_atomically(file, "new");
    releaser.join();
    ASSERT_TRUE(replaced.ok()) << replaced.error().message;
    EXPECT_EQ(*read_whole_file(file), "new");
    fs::remove_all(dir);
}

TEST(FilesWin32Test, LockedTargetFailsAndKeepsItsContent) {
    std::random_device device;
    const fs::path dir = fs::temp_directory_path() / ("korvane-files-" + std::to_string(device()));
    fs::create_directories(dir);
    const fs::path file = dir / "locked.json";
    ASSERT_TRUE(replace_file_atomically(file, "old").ok());

    {
        const ExclusiveOpen lock(file);
        ASSERT_TRUE(lock.valid());
        const auto replaced = replace_file_atomically(file, "new");
        ASSERT_FALSE(replaced.ok());
        EXPECT_TRUE(replaced.error().code == 5 || replaced.error().code == 32)
            << replaced.error().message;
        EXPECT_EQ(replaced.error().message, system_error_text(replaced.error().code));
        EXPECT_EQ(read_whole_file(file).error().code, 32u);  // a sharing violation
    }
    EXPECT_EQ(*read_whole_file(file), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace korvane::platform
