// The lock between processes on both hosts, held by threads of this process: on the simulated
// host each holder has its own open file description, on Windows each thread waits on the mutex.
#include "platform/process_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <random>
#include <thread>
#include <vector>

namespace korvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProcessLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device device;
        folder_ = fs::temp_directory_path() / ("korvane-lock-" + std::to_string(device()) + "-" + std::to_string(device()));
        fs::create_directories(folder_);
        // A name of its own, so that runs side by side on one Windows session never meet.
        name_ = "Test." + std::to_string(device());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path lock_file() const { return folder_ / "test.lock"; }
    const std::string& name() const { return name_; }

private:
    fs::path folder_;
    std::string name_;
};

TEST_F(ProcessLockTest, HoldersNeverOverlap) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                auto held = ProcessLock::acquire(lock_file(), name());
                if (!held) {
                    ++failures;
                    continue;
                }
                if (inside.fetch_add(1) != 0) ++overlaps;
                std::this_thread::sleep_for(100us);  // a window for a second holder to show up
                inside.fetch_sub(1);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(overlaps.load(), 0);
}

TEST_F(ProcessLockTest, WaiterTimesOutWithTheLocksNameAndGetsItOnceReleased) {
    std::promise<void> taken;
    std::promise<void> release;
    std::thread holder([&] {
        auto held = ProcessLock::acquire(lock_file(), name());
        EXPECT_TRUE(held.ok()) << held.error().message;
        taken.set_value();
        release.get_future().wait();
    });
    taken.get_future().wait();

    const auto started = std::chrono::steady_clock::now();
    const auto timed_out = ProcessLock::acquire(lock_file(), name(), 250ms);
    const auto waited = std::chrono::steady_clock::now() - started;
    release.set_value();
    holder.join();

    ASSERT_FALSE(timed_out.ok());
    EXPECT_EQ(timed_out.error().code, 258u);
    EXPECT_EQ(timed_out.error().message, "Timed out waiting for the " + name() +
                                             " lock: another Korvane process has held it for 0.25 s (os error 258)");
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 5s);
    const auto acquired = ProcessLock::acquire(lock_file(), name(), 1s);
    EXPECT_TRUE(acquired.ok()) << acquired.error().message;
}

TEST_F(ProcessLockTest, MovedLockIsReleasedOnceByItsLastOwner) {
    auto first = ProcessLock::acquire(lock_file(), name());
    ASSERT_TRUE(first.ok());
    {
        ProcessLock moved = std::move(first).value();
        // Still held: the move handed the lock over rather than dropping it.
        EXPECT_EQ(std::async(std::launch::async, [&] { return ProcessLock::acquire(lock_file(), name(), 50ms).ok(); }).get(),
                  false);
    }
    EXPECT_TRUE(std::async(std::launch::async, [&] { return ProcessLock::acquire(lock_file(), name(), 1s).ok(); }).get());
}

TEST_F(ProcessLockTest, NamesOtherThanPlainWordsAreRefused) {
    for (const char* bad : {"", "a b", "a\\b", "a/b", "Global\\x", "caf\xC3\xA9"}) {
        SCOPED_TRACE(bad);
        const auto held = ProcessLock::acquire(lock_file(), bad);
        ASSERT_FALSE(held.ok());
        EXPECT_EQ(held.error().code, 87u);
    }
    EXPECT_TRUE(ProcessLock::acquire(lock_file(), "Change-Journal_2.x").ok());
}

}  // namespace
}  // namespace korvane::platform
