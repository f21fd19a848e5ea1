// The activity log on the simulated host: a profile without a roaming folder, local time, a write
// that fails, and two processes appending at once.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/activity_log/activity_log.h"
#include "tests/activity_log/log_folder_sandbox.h"

namespace korvane::activity_log {
namespace {

using Lines = std::vector<std::string>;
class ActivityLogSimTest : public testing::LogFolderSandbox {
protected:
    static int exit_code_of(pid_t child) {
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
};

TEST_F(ActivityLogSimTest, MissingRoamingFolderLeavesNoPath) {
    std::filesystem::remove_all(roaming());

    EXPECT_EQ(load_log(), Lines{});
    const auto appended = append_log({"a"});
    ASSERT_FALSE(appended.ok());
    EXPECT_EQ(appended.error(), "Cannot resolve AppData path");
    EXPECT_FALSE(std::filesystem::exists(folder()));
}

// The hour is the local one: in a zone five hours east of UTC it is UTC's hour plus five.
TEST_F(ActivityLogSimTest, LineTimeIsLocalTime) {
    const char* before = std::getenv("TZ");
    const std::string kept = before != nullptr ? before : "";
    ::setenv("TZ", "UTC-5", 1);
    ::tzset();
    const std::time_t now = std::time(nullptr);
    const std::string line = activity_line("x");
    if (before != nullptr) ::setenv("TZ", kept.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();

    std::tm utc{};
    ::gmtime_r(&now, &utc);
    const int hour = std::stoi(line.substr(1, 2));
    // The line may have been made in the next second, and so the next hour.
    const bool expected_hour = hour == (utc.tm_hour + 5) % 24 || hour == (utc.tm_hour + 6) % 24;
    EXPECT_TRUE(expected_hour) << line << " at UTC hour " << utc.tm_hour;
}

// The file may not grow (RLIMIT_FSIZE, in a child so the limit ends with it): the append says why
// and the log on disk is the earlier one, with no temporary file left beside it.
TEST_F(ActivityLogSimTest, FailedWriteKeepsTheEarlierLogAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(append_log({"earlier"}).ok());
    const std::string earlier = log_file_bytes();
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16 * 1024, 16 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        const auto appended = append_log({std::string(32 * 1024, 'x')});
        const std::string error = appended.ok() ? "" : appended.error();
        (void)!::write(report[1], error.data(), error.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string error;
    char buffer[512];
    for (ssize_t count; (count = ::read(report[0], buffer, sizeof buffer)) > 0;) error.append(buffer, count);
    ::close(report[0]);
    ASSERT_EQ(exit_code_of(child), 0);

    EXPECT_EQ(error, "Cannot write the activity log: The file size exceeds the limit allowed and cannot be saved. (os error 223)");
    EXPECT_EQ(log_file_bytes(), earlier);
    EXPECT_EQ(folder_entries(), Lines{"audit-log.json"});
}

// Another program of the user swaps links into the profile: a Korvane folder that is a link to a
// folder elsewhere gets nothing written through it (not even the lock file), and a log file that
// is a link is set aside as the link itself, its target never read nor written.
TEST_F(ActivityLogSimTest, LinksInTheProfileAreNeverFollowed) {
    const std::filesystem::path elsewhere = roaming().parent_path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::ofstream(elsewhere / "audit-log.json", std::ios::binary) << R"(["[00:00:00] not yours"])";
    const auto elsewhere_names = [&elsewhere] {
        Lines names;
        for (const auto& entry : std::filesystem::directory_iterator(elsewhere)) names.push_back(entry.path().filename().string());
        return names;
    };

    std::filesystem::create_directory_symlink(elsewhere, folder());
    const std::string refusal =
        folder().string() + " is a link (a symbolic link or junction) and is not followed (os error 4395)";
    const auto appended = append_log({"a"});
    ASSERT_FALSE(appended.ok());
    EXPECT_EQ(appended.error(), "Cannot write the activity log: " + refusal);
    const auto cleared = clear_log();
    ASSERT_FALSE(cleared.ok());
    EXPECT_EQ(cleared.error(), "Cannot write the activity log: " + refusal);
    const auto loaded = load_log_checked();
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), "Cannot read the activity log: " + refusal);
    EXPECT_EQ(elsewhere_names(), Lines{"audit-log.json"});

    std::filesystem::remove(folder());
    std::filesystem::create_directories(folder());
    std::filesystem::create_symlink(elsewhere / "audit-log.json", log_file());
    EXPECT_EQ(load_log(), Lines{});
    const auto after_link = append_log({"mine"});
    ASSERT_TRUE(after_link.ok()) << after_link.error();
    ASSERT_EQ(after_link->size(), 2u);
    EXPECT_NE((*after_link)[1].find("The activity log could not be read; it was set aside as audit-log.damaged-"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::is_symlink(log_file()));
    EXPECT_EQ(elsewhere_names(), Lines{"audit-log.json"});
    std::ifstream in(elsewhere / "audit-log.json", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), R"(["[00:00:00] not yours"])");
}

// The window and `korvane apply` append at the same time: each append re-reads the file under the
// lock, so neither process's lines are lost and each one's stay in its own order.
TEST_F(ActivityLogSimTest, TwoProcessesAppendingAtOnceLoseNoLine) {
    constexpr int kAppends = 100;  // 2 x 100: exactly the lines the log keeps
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            for (int i = 0; i < kAppends; ++i) {
                if (!append_log({"child " + std::to_string(c) + " line " + std::to_string(i)}).ok()) ::_exit(1);
            }
            ::_exit(0);
        }
    }
    for (const pid_t child : children) EXPECT_EQ(exit_code_of(child), 0);

    const Lines lines = load_log();
    ASSERT_EQ(lines.size(), 2u * kAppends);
    int next[2] = {kAppends - 1, kAppends - 1};  // newest first: each child's lines count down
    for (const std::string& line : lines) {
        const std::string message = line.substr(11);
        const int c = message[6] - '0';
        ASSERT_TRUE(c == 0 || c == 1) << line;
        EXPECT_EQ(message, "child " + std::to_string(c) + " line " + std::to_string(next[c])) << "out of order or lost";
        --next[c];
    }
    EXPECT_EQ(next[0], -1);
    EXPECT_EQ(next[1], -1);
}

}  // namespace
}  // namespace korvane::activity_log
