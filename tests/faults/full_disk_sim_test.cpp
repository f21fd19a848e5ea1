// Appending to the activity log when the disk fills up: the append fails with the system's text,
// the log already on disk stays loadable, and no temporary file is left behind.
//
// The full disk is a small tmpfs mounted over the profile's roaming folder inside a private mount
// namespace of a child process (a user namespace too when not root), so nothing outside the
// child ever sees it. Where mounting is not permitted that case is skipped; the same append also
// runs against a file-size limit (RLIMIT_FSIZE), which every Linux allows.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/activity_log/activity_log.h"
#include "tests/activity_log/log_folder_sandbox.h"

namespace korvane::activity_log {
namespace {

using Json = nlohmann::json;
using Lines = std::vector<std::string>;

// Oldest first, as they are appended.
const Lines kEarlierMessages = {"✓ Game Mode", "Complete"};

// Lines far larger than the room left: the log keeps 200 of them, about 60 KiB.
Lines large_messages() {
    Lines lines;
    for (int i = 0; i < 512; ++i) lines.push_back("line " + std::to_string(i) + " " + std::string(300, '='));
    return lines;
}

// The messages of log lines ("[HH:MM:SS] message"), newest first as the log keeps them.
Json messages_of(const Lines& lines) {
    Json messages = Json::array();
    for (const std::string& line : lines) messages.push_back(line.substr(line.find("] ") + 2));
    return messages;
}

bool write_text(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Enters a private mount namespace (and, when not root, a user namespace that maps this user to
// root inside it) and mounts a tmpfs of `bytes` over `folder`. Empty on success, else why not.
std::string mount_small_tmpfs(const std::filesystem::path& folder, std::size_t bytes) {
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    } else {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
        if (!write_text("/proc/self/setgroups", "deny") ||
            !write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return "cannot map the user namespace";
        }
    }
    // Nothing mounted here may reach the parent's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("make-private: ") + std::strerror(errno);
    }
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        return std::string("mount: ") + std::strerror(errno);
    }
    return {};
}

// Fills the file system holding `folder` to the last byte, then frees `leave_free` bytes so
// that the next write fits partly and then fails.
bool fill_disk(const std::filesystem::path& folder, off_t leave_free) {
    const std::string filler_path = (folder / "filler").string();
    const int fd = ::open(filler_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string block(4096, 'f');
    off_t size = 0;
    for (;;) {
        const ssize_t written = ::write(fd, block.data(), block.size());
        if (written <= 0) break;
        size += written;
    }
    const bool full = errno == ENOSPC;
    const bool freed = ::ftruncate(fd, size > leave_free ? size - leave_free : 0) == 0;
    ::close(fd);
    return full && freed;
}

// What the child saw: {"skipped": why} or {"append_error", "loaded", "entries"}.
Json append_on_faulty_disk(const std::filesystem::path& roaming, const std::filesystem::path& korvane_folder,
                         bool use_tmpfs) {
    Json report;
    if (use_tmpfs) {
        if (const std::string why = mount_small_tmpfs(roaming, 256 * 1024); !why.empty()) {
            return Json{{"skipped", "cannot mount a tmpfs here (" + why + ")"}};
        }
    }
    if (!append_log(kEarlierMessages).ok()) return Json{{"setup_failed", "the earlier log was not written"}};
    if (use_tmpfs) {
        if (!fill_disk(roaming, 8 * 1024)) return Json{{"setup_failed", "the tmpfs did not fill up"}};
    } else {
        // Writes past the limit fail with EFBIG once SIGXFSZ no longer ends the process.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16 * 1024, 16 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return Json{{"setup_failed", "setrlimit"}};
    }

    const auto appended = append_log(large_messages());
    report["append_error"] = appended.ok() ? Json() : Json(appended.error());
    report["loaded"] = messages_of(load_log());
    Json entries = Json::array();
    for (const auto& entry : std::filesystem::directory_iterator(korvane_folder)) {
        // The lock file stays by design.
        if (entry.path().filename() != "audit-log.lock") entries.push_back(entry.path().filename().string());
    }
    report["entries"] = entries;
    return report;
}

class FullDiskTest : public testing::LogFolderSandbox {
protected:
    // Runs the append in a child process (its mounts and limits end with it) and reads its report.
    Json run_in_child(bool use_tmpfs) {
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return Json{{"setup_failed", "pipe"}};
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe_fds[0]);
            const std::string text = append_on_faulty_disk(roaming(), folder(), use_tmpfs).dump();
            const bool sent = ::write(pipe_fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::_exit(sent ? 0 : 1);
        }
        ::close(pipe_fds[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t count; (count = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) break;
            text.append(buffer, static_cast<std::size_t>(count));
        }
        ::close(pipe_fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Json{{"setup_failed", "the child died"}};
        return Json::parse(text, nullptr, /*allow_exceptions=*/false);
    }

    static void expect_old_log_kept(const Json& report, const std::string& system_text) {
        ASSERT_FALSE(report.contains("setup_failed")) << report.dump();
        EXPECT_EQ(report["append_error"], "Cannot write the activity log: " + system_text);
        EXPECT_EQ(report["loaded"], Json::array({"Complete", "✓ Game Mode"}));
        EXPECT_EQ(report["entries"], Json::array({"audit-log.json"})) << "a temporary file was left behind";
    }
};

TEST_F(FullDiskTest, FullTmpfsFailsTheAppendWithTheSystemTextAndKeepsTheOldLog) {
    const Json report = run_in_child(/*use_tmpfs=*/true);
    if (report.contains("skipped")) GTEST_SKIP() << report["skipped"].get<std::string>();
    expect_old_log_kept(report, "There is not enough space on the disk. (os error 112)");
}

TEST_F(FullDiskTest, FileSizeLimitFailsTheAppendWithTheSystemTextAndKeepsTheOldLog) {
    expect_old_log_kept(run_in_child(/*use_tmpfs=*/false),
                        "The file size exceeds the limit allowed and cannot be saved. (os error 223)");
}

}  // namespace
}  // namespace korvane::activity_log
