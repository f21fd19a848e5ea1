// The lock between processes on the simulated host: real processes (fork), a holder killed while
// holding it, and the lock file itself.
#include "platform/process_lock.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace korvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProcessLockSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device device;
        folder_ = fs::temp_directory_path() / ("korvane-lock-" + std::to_string(device()) + "-" + std::to_string(device()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    const fs::path& folder() const { return folder_; }
    fs::path lock_file() const { return folder_ / "test.lock"; }

    // The exit code of a finished child, or -1 when it did not exit normally.
    static int wait_for(pid_t child) {
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

private:
    fs::path folder_;
};

// A counter in a file, read, paused over and written back by each holder in turn: without the
// lock the two processes' rounds interleave and increments are lost.
TEST_F(ProcessLockSimTest, TwoProcessesExcludeEachOther) {
    constexpr int kRounds = 150;
    const fs::path counter = folder() / "counter";
    std::ofstream(counter) << 0;
    const auto count_rounds = [&] {
        for (int round = 0; round < kRounds; ++round) {
            const auto held = ProcessLock::acquire(lock_file(), "Counter");
            if (!held) ::_exit(2);
            int value = 0;
            std::ifstream(counter) >> value;
            std::this_thread::sleep_for(50us);
            std::ofstream(counter, std::ios::trunc) << value + 1;
        }
        ::_exit(0);
    };
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) count_rounds();
    }
    for (const pid_t child : children) EXPECT_EQ(wait_for(child), 0);
    int value = 0;
    std::ifstream(counter) >> value;
    EXPECT_EQ(value, 2 * kRounds);
}

TEST_F(ProcessLockSimTest, AHolderThatDiesReleasesTheLock) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const auto held = ProcessLock::acquire(lock_file(), "Dying");
        const char byte = held.ok() ? 'y' : 'n';
        (void)::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(byte, 'y');
    EXPECT_FALSE(ProcessLock::acquire(lock_file(), "Dying", 50ms).ok());

    ::kill(child, SIGKILL);
    EXPECT_EQ(wait_for(child), -1);
    EXPECT_TRUE(ProcessLock::acquire(lock_file(), "Dying", 1s).ok());
}

TEST_F(ProcessLockSimTest, LockFileIsPrivateAndNeverALink) {
    ASSERT_TRUE(ProcessLock::acquire(lock_file(), "Private").ok());
    struct stat info {};
    ASSERT_EQ(::stat(lock_file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(fs::exists(lock_file())) << "the file stays for the next holder";

    // A link planted in the lock file's place is not followed to its target.
    const fs::path target = folder() / "elsewhere";
    const fs::path planted = folder() / "planted.lock";
    fs::create_symlink(target, planted);
    const auto held = ProcessLock::acquire(planted, "Planted");
    ASSERT_FALSE(held.ok());
    EXPECT_EQ(held.error().code, 1921u);  // ELOOP
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace korvane::platform
