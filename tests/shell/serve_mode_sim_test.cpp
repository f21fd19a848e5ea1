// The program in serve mode, as a process: the address line, the fallback without a display,
// the token, and an orderly end on SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/registry_sandbox.h"

extern char** environ;

namespace korvane {
namespace {

// korvane with `args`, without a display, its standard output on a pipe.
class ServingProcess {
public:
    // Starts the program with a pipe as its standard output and a file as its standard error. If
    // the pipe or the spawn fails, pid_ stays or becomes -1 and no line ever arrives.
    ServingProcess(const std::vector<std::string>& args, const std::filesystem::path& err_file) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        out_fd_ = fds[0];
        // The strings own the text that argv points into, so the vector must be complete before
        // the pointers are taken; growing it later could move them.
        std::vector<std::string> argv_text{KORVANE_EXE};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : argv_text) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<char*> env;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            // Without these two variables the program finds no X11 or Wayland display, even when
            // the tests run on a desktop.
            if (!text.starts_with("DISPLAY=") && !text.starts_with("WAYLAND_DISPLAY=")) env.push_back(*entry);
        }
        env.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions run in the child. The parent then closes its own writing end, as otherwise
        // the pipe would never report its end after the child is gone.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // O_TRUNC starts the file anew at each launch, so a test with several launches reads only
        // the latest messages.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::posix_spawn(&pid_, KORVANE_EXE, &actions, nullptr, argv.data(), env.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
    }
    ~ServingProcess() {
        // Only a child that was started and not yet reaped is killed. The check matters, since
        // kill with -1 would signal every process it may reach.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_fd_ >= 0) ::close(out_fd_);
    }

    // The next line of standard output, waiting up to 60 s (the first start makes the machine).
    std::string next_line() {
        std::string line;
        // The wait applies to each byte, not to the whole line. Reading byte by byte leaves the
        // text after the newline in the pipe for the next call. A time-out or the end of the
        // output returns what has come so far, possibly nothing.
        pollfd waiting{out_fd_, POLLIN, 0};
        char c = 0;
        while (::poll(&waiting, 1, 60000) == 1 && ::read(out_fd_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    // SIGTERM, then the exit code (-1 when it did not end within 20 s or died of a signal).
    int terminate() {
        ::kill(pid_, SIGTERM);
        return exit_code();
    }
    // The exit code once it has ended by itself (-1 when not within 20 s).
    int exit_code() {
        // 2000 rounds of 10 ms make the 20 s. WNOHANG keeps waitpid from blocking, so a program
        // that hangs fails the test instead of stopping it.
        for (int i = 0; i < 2000; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // Once reaped, the number may be given to another process, so it is forgotten
                // before the destructor could kill it.
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int out_fd_ = -1;
};

class ServeModeTest : public testing::RegistrySandbox {
protected:
    std::string stderr_text() {
        std::ifstream in(sim_root() / "stderr.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Group 1 is the port and group 2 the token, 64 lowercase hexadecimal digits. The whole line has
// to match.
const std::regex kServingLine(R"(Korvane is serving at http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{64}))");

TEST_F(ServeModeTest, WithoutADisplayTheApplicationServesThePageAndEndsOnSigterm) {
    ServingProcess korvane({}, sim_root() / "stderr.txt");
    // The match refers to this string, so it must stay alive as long as the groups are read.
    const std::string line = korvane.next_line();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, kServingLine)) << line << "\n" << stderr_text();
    const int port = std::stoi(match[1]);
    const std::string token = match[2];

    httplib::Client client("127.0.0.1", port);
    // The port and token from the printed line are used as a browser would use them, which proves
    // that the line is true.
    auto reply = client.Post("/ipc", {{"X-Korvane-Token", token}}, R"({"id": 1, "cmd": "get_applied_tweaks", "args": {}})",
                             "application/json");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, R"({"id":1,"ok":true,"value":[]})");
    EXPECT_EQ(korvane.terminate(), 0);
    EXPECT_NE(stderr_text().find("serving the page to a browser instead"), std::string::npos) << stderr_text();
}

TEST_F(ServeModeTest, EachLaunchHasItsOwnTokenAndAGivenPortIsUsed) {
    // A port that is free now: bind to 0, note it, let it go.
    httplib::Server probe;
    const int port = probe.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    probe.stop();
    std::string tokens[2];
    // Each process ends within its round, so the second launch can bind the same port and only the
    // token may differ.
    for (std::string& token : tokens) {
        ServingProcess korvane({"--serve", "--port", std::to_string(port)}, sim_root() / "stderr.txt");
        const std::string line = korvane.next_line();
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, kServingLine)) << line << "\n" << stderr_text();
        EXPECT_EQ(match[1], std::to_string(port));
        token = match[2];
        EXPECT_EQ(korvane.terminate(), 0);
    }
    EXPECT_NE(tokens[0], tokens[1]);
}

// The korvane processes of this test's simulated machine, found by their environment.
std::vector<pid_t> korvane_processes_on(const std::filesystem::path& sim_root) {
    std::vector<pid_t> found;
    // The variable is compared whole, name and value, so a process on a simulated machine whose
    // path merely starts the same is not counted.
    const std::string marker = "KORVANE_SIM_ROOT=" + sim_root.string();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // In /proc only the folders with purely numeric names are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        // A process may end, or belong to another user, while the folder is read. The link is then
        // an empty path, which equals no program, and the entry is skipped instead of throwing.
        if (std::filesystem::read_symlink(entry.path() / "exe", ec) != std::filesystem::canonical(KORVANE_EXE)) continue;
        std::ifstream environ_file(entry.path() / "environ", std::ios::binary);
        std::string variable;
        // The entries in this file are separated by NUL bytes, not by newlines.
        while (std::getline(environ_file, variable, '\0')) {
            if (variable == marker) found.push_back(std::stoi(name));
        }
    }
    return found;
}

TEST_F(ServeModeTest, RestartStartsAFreshInstanceOnceThisOneHasStopped) {
    ServingProcess korvane({"--serve"}, sim_root() / "stderr.txt");
    std::smatch first;
    const std::string first_line = korvane.next_line();
    ASSERT_TRUE(std::regex_match(first_line, first, kServingLine)) << first_line;
    // The client is made from the first line's port, and the reply must arrive before that
    // instance stops.
    httplib::Client client("127.0.0.1", std::stoi(first[1]));
    auto reply = client.Post("/ipc", {{"X-Korvane-Token", first[2]}}, R"({"id": 1, "cmd": "app_restart", "args": {}})",
                             "application/json");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, R"({"id":1,"ok":true,"value":null})");

    // The new instance inherits standard output: its line follows on the same pipe.
    const std::string second_line = korvane.next_line();
    std::smatch second;
    EXPECT_TRUE(std::regex_match(second_line, second, kServingLine)) << second_line << "\n" << stderr_text();
    EXPECT_NE(second[2], first[2]) << "a new launch, a new token";
    // No signal is sent here: the restart command alone has to end the first instance.
    EXPECT_EQ(korvane.exit_code(), 0) << "the first instance ends by itself";
    // The new instance is not a child of this test, and `korvane` knows only the first one, so it
    // is looked up in /proc and ended by hand.
    const auto restarted = korvane_processes_on(sim_root());
    ASSERT_EQ(restarted.size(), 1u);
    ::kill(restarted.front(), SIGTERM);
}

TEST_F(ServeModeTest, BadPortArgumentsAreUsageErrors) {
    // 65536 is one past the highest port. A sign is refused even where the number would fit, as in
    // "+80", and so is a port without its option.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--serve", "--port"}, {"--serve", "--port", "65536"}, {"--serve", "--port", "-1"},
             {"--serve", "--port", "+80"}, {"--serve", "--port", "x"}, {"--serve", "8080"}}) {
        ServingProcess korvane(args, sim_root() / "stderr.txt");
        // A refused start prints no address, so the read meets the end of the pipe.
        EXPECT_EQ(korvane.next_line(), "");
        // The child has not been reaped yet, so its number is still its own. Code 2 shows that it
        // ended by itself, since a death by signal would give -1.
        EXPECT_EQ(korvane.terminate(), 2) << args.back();
    }
}

}  // namespace
}  // namespace korvane
