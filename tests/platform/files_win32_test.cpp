// Windows only: replacing a file that another handle holds open without sharing.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>
#include <vector>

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

// A damaged file is set aside under a new random name each time, never over another file, and the
// reads and writes that refuse links work on plain files and folders as the others do.
TEST(FilesWin32Test, SetAsideAndTheLinkRefusingCallsOnPlainFiles) {
    std::random_device device;
    const fs::path dir = fs::temp_directory_path() / ("korvane-files-" + std::to_string(device()));
    ASSERT_TRUE(create_unlinked_folder(dir / "Korvane").ok());
    const fs::path file = dir / "Korvane" / "audit-log.json";
    std::vector<fs::path> aside;
    for (const char* bytes : {"[first", "[second"}) {
        ASSERT_TRUE(replace_unlinked_file(file, bytes).ok());
        EXPECT_EQ(*read_unlinked_file(file, 100), bytes);
        const auto moved = set_aside_file(file, "audit-log.damaged-20261217T221500Z-", ".json");
        ASSERT_TRUE(moved.ok()) << moved.error().message;
        const std::string name = moved->filename().string();
        EXPECT_EQ(name.size(), std::string("audit-log.damaged-20261217T221500Z-").size() + 16 + 5) << name;
        EXPECT_TRUE(name.starts_with("audit-log.damaged-20261217T221500Z-") && name.ends_with(".json")) << name;
        EXPECT_EQ(*read_whole_file(*moved), bytes);
        aside.push_back(*moved);
    }
    EXPECT_NE(aside[0], aside[1]);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read_unlinked_file(file, 100).error().code, 2u);
    EXPECT_EQ(read_unlinked_file(dir / "missing" / "x", 100).error().code, 3u);
    EXPECT_EQ(set_aside_file(file, "x-", ".json").error().code, 2u);
    fs::remove_all(dir);
}

// A Korvane folder that is a symbolic link gets nothing written through it. Wine builds that
// cannot make links skip this.
TEST(FilesWin32Test, FolderThatIsALinkIsRefused) {
    std::random_device device;
    const fs::path dir = fs::temp_directory_path() / ("korvane-files-" + std::to_string(device()));
    fs::create_directories(dir / "elsewhere");
    const fs::path linked = dir / "Korvane";
    if (!CreateSymbolicLinkW(linked.c_str(), (dir / "elsewhere").c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        fs::remove_all(dir);
        GTEST_SKIP() << "this Windows cannot make a symbolic link here (error " << GetLastError() << ")";
    }
    if (!opened_as_link(linked)) {
        std::error_code ignored;
        fs::remove(linked, ignored);
        fs::remove_all(dir, ignored);
        GTEST_SKIP() << "this Windows opens a symbolic link as its target";
    }
    EXPECT_EQ(create_unlinked_folder(linked).error().code, file_error::kLink);
    EXPECT_EQ(replace_unlinked_file(linked / "audit-log.json", "[]").error().code, file_error::kLink);
    EXPECT_EQ(read_unlinked_file(linked / "audit-log.json", 100).error().code, file_error::kLink);
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    std::error_code ignored;
    fs::remove(linked, ignored);
    fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace korvane::platform
