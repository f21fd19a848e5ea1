// A writer killed part-way through an append: the log must still load as one complete earlier
// write. A child process appends long lines to a full log over and over and is killed with
// SIGKILL part-way through a write, at a different fill level each round.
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

constexpr std::size_t kLinePadding = 50'000;  // a full log of 200 lines is about 10 MB

// Append number n's message. Numbers have a fixed width, so that every full log has the same size.
std::string message(std::uint64_t n) {
    std::string tag = std::to_string(n);
    return "v" + std::string(8 - tag.size(), '0') + tag + " " + std::string(kLinePadding, '=');
}

// The number of the message in a line "[HH:MM:SS] v00000123 ===...".
std::uint64_t number_of(const std::string& line) { return std::stoull(line.substr(12, 8)); }

// Appends message after message until killed.
[[noreturn]] void append_forever(std::uint64_t first) {
    for (std::uint64_t n = first;; ++n) {
        if (!append_log({message(n)}).ok()) ::_exit(1);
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
    // Waits until a write is part-way through, at least `min_size` bytes written: a file other
    // than the log (and its lock file) has that many bytes, or the log itself is shorter than a
    // whole write (which only a writer replacing it in place would cause).
    bool wait_for_write_in_progress(std::uintmax_t min_size, std::uintmax_t write_size,
                                    pid_t child) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(folder(), ec)) {
                const std::uintmax_t size = std::filesystem::file_size(entry.path(), ec);
                if (ec || size < min_size || entry.path().filename() == "audit-log.lock") continue;
                if (entry.path() != log_file() || size < write_size) return true;
            }
            if (has_exited(child)) return false;  // the child's append failed
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    void remove_temporary_files() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder())) {
            if (entry.path() != log_file() && entry.path().filename() != "audit-log.lock") {
                std::filesystem::remove(entry.path());
            }
        }
    }
};

TEST_F(ActivityLogCrashTest, KilledAppendLeavesTheEarlierLogLoadable) {
    // A full log to start from, messages 1 to 200, newest first.
    Lines full;
    for (std::uint64_t n = kLineLimit; n >= 1; --n) full.push_back(activity_line(message(n)));
    write_log_file(log_file_text(full));
    const std::uintmax_t write_size = std::filesystem::file_size(log_file());
    std::uint64_t newest = kLineLimit;

    // How much of the write in progress is done at the moment of the kill, one round each.
    for (const double fill : {0.0, 0.25, 0.5, 0.75, 0.99}) {
        SCOPED_TRACE("killed at fill " + std::to_string(fill));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) append_forever(newest + 1);

        const auto min_size = static_cast<std::uintmax_t>(fill * static_cast<double>(write_size));
        const bool seen = wait_for_write_in_progress(min_size, write_size, child);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(seen) << "no write in progress was seen";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // Whether the kill came before or after a rename, the log is one whole write, no older
        // than the last one seen: 200 consecutive messages, newest first, never a leftover
        // temporary file.
        const Lines loaded = load_log();
        ASSERT_EQ(loaded.size(), kLineLimit);
        const std::uint64_t top = number_of(loaded.front());
        ASSERT_GE(top, newest);
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            ASSERT_EQ(loaded[i].substr(11), message(top - i)) << "line " << i;
        }
        newest = top;
        remove_temporary_files();
    }
}

}  // namespace
}  // namespace korvane::activity_log
