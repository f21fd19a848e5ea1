// A writer killed part-way through a save: the log must still load as one complete earlier save.
// A child process saves a large log over and over and is killed with SIGKILL part-way through a
// save, at a different fill level each round.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/activity_log/activity_log.h"
#include "tests/activity_log/log_folder_sandbox.h"

namespace korvane::activity_log {
namespace {

using Lines = std::vector<std::string>;

constexpr std::size_t kLineCount = 10'000;
constexpr std::size_t kLinePadding = 1'000;  // about 10 MB a save

// Every line names its version, so a list mixing two saves shows. Versions have a fixed
// width, so that every save has the same size.
Lines version_lines(std::uint64_t version) {
    std::string tag = std::to_string(version);
    tag = "v" + std::string(8 - tag.size(), '0') + tag + " line ";
    const std::string padding(kLinePadding, '=');
    Lines lines;
    lines.reserve(kLineCount);
    for (std::size_t i = 0; i < kLineCount; ++i) {
        lines.push_back(tag + std::to_string(i) + " " + padding);
    }
    return lines;
}

std::uint64_t version_of(const Lines& lines) {
    return lines.empty() ? 0 : std::stoull(lines.front().substr(1));
}

// Saves version after version until killed.
[[noreturn]] void save_forever(std::uint64_t first_version) {
    for (std::uint64_t version = first_version;; ++version) {
        if (!save_log(version_lines(version)).ok()) ::_exit(1);
    }
}

// Whether the child has ended, leaving it to be reaped by the caller.
bool has_exited(pid_t child) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == child;
}

class ActivityLogCrashTest : public testing::LogFolderSandbox {
protected:
    // Waits until a save is part-way through, at least `min_size` bytes written: a file other
    // than the log has that many bytes, or the log itself is shorter than a whole save (which only
    // a writer replacing it in place would cause).
    bool wait_for_save_in_progress(std::uintmax_t min_size, std::uintmax_t save_size,
                                   pid_t child) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(folder(), ec)) {
                const std::uintmax_t size = std::filesystem::file_size(entry.path(), ec);
                if (ec || size < min_size) continue;
                if (entry.path() != log_file() || size < save_size) return true;
            }
            if (has_exited(child)) return false;  // the child's save failed
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    void remove_temporary_files() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder())) {
            if (entry.path() != log_file()) std::filesystem::remove(entry.path());
        }
    }
};

TEST_F(ActivityLogCrashTest, KilledSaveLeavesTheEarlierLogLoadable) {
    ASSERT_TRUE(save_log(version_lines(1)).ok());
    const std::uintmax_t save_size = std::filesystem::file_size(log_file());
    std::uint64_t stored_version = 1;

    // How much of the save in progress is written at the moment of the kill, one round each.
    for (const double fill : {0.0, 0.25, 0.5, 0.75, 0.99}) {
        SCOPED_TRACE("killed at fill " + std::to_string(fill));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) save_forever(stored_version + 1);

        const auto min_size = static_cast<std::uintmax_t>(fill * static_cast<double>(save_size));
        const bool seen = wait_for_save_in_progress(min_size, save_size, child);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(seen) << "no save in progress was seen";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // Whether the kill came before or after a rename, the log is one whole save, no older
        // than the last one seen, and never a leftover temporary file.
        const Lines loaded = load_log();
        ASSERT_EQ(loaded.size(), kLineCount);
        const std::uint64_t version = version_of(loaded);
        ASSERT_GE(version, stored_version);
        ASSERT_EQ(loaded, version_lines(version));
        stored_version = version;
        remove_temporary_files();
    }
}

}  // namespace
}  // namespace korvane::activity_log
