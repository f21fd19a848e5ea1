// Simulated host only: fork, setsid and execve; the child is reaped by waitpid when asked.
#include "platform/detached_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/sim/errno_error.h"
#include "platform/sim/sim_root.h"

extern char** environ;

namespace korvane::platform {

struct DetachedProcess::State {
    pid_t pid = -1;
    std::optional<std::int32_t> exit_code;
};

OsResult<DetachedProcess> DetachedProcess::start(const std::filesystem::path& program,
                                                 std::span<const std::string> arguments,
                                                 const std::filesystem::path& working_directory) {
    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    const std::string program_text = program.string();
    const std::string directory_text = working_directory.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program_text.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The child's environment names the simulated machine in use, as ChildProcess's does.
    const std::string root = "KORVANE_SIM_ROOT=" + sim::sim_root().string();
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string_view(*entry).starts_with("KORVANE_SIM_ROOT=")) continue;
        envp.push_back(*entry);
    }
    envp.push_back(const_cast<char*>(root.c_str()));
    envp.push_back(nullptr);

    // The child reports a failed chdir or exec through this pipe (closed on a successful exec).
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return fail(sim::errno_error(errno, {}));
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fail(sim::errno_error(error, {}));
    }
    if (pid == 0) {
        ::setsid();
        const int null_input = ::open("/dev/null", O_RDONLY);
        if (null_input >= 0) ::dup2(null_input, STDIN_FILENO);
        int error = 0;
        if (::chdir(directory_text.c_str()) != 0) {
            error = errno;
        } else {
            ::execve(program_text.c_str(), argv.data(), envp.data());
            error = errno;
        }
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        ::waitpid(pid, nullptr, 0);
        if (error == ENOENT) return fail(os_error(win32_error::kFileNotFound));
        return fail(sim::errno_error(error, program));
    }
    auto state = std::make_unique<State>();
    state->pid = pid;
    return DetachedProcess(std::move(state));
}

DetachedProcess::DetachedProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
DetachedProcess::DetachedProcess(DetachedProcess&&) noexcept = default;
DetachedProcess& DetachedProcess::operator=(DetachedProcess&&) noexcept = default;
// An exited child that nobody waited for stays a zombie until this process ends: harmless.
DetachedProcess::~DetachedProcess() = default;

OsResult<std::optional<std::int32_t>> DetachedProcess::try_wait() {
    if (state_->exit_code) return state_->exit_code;
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(state_->pid, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done < 0) return fail(sim::errno_error(errno, {}));
    if (done == 0) return std::optional<std::int32_t>();
    if (WIFEXITED(status)) {
        state_->exit_code = static_cast<std::int8_t>(WEXITSTATUS(status));
    } else {
        state_->exit_code = 128 + WTERMSIG(status);
    }
    return state_->exit_code;
}

std::uint32_t DetachedProcess::id() const { return static_cast<std::uint32_t>(state_->pid); }

}  // namespace korvane::platform
