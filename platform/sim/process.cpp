// Simulated host only: child processes over posix_spawn, pipes and waitpid.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/pipe_collector.h"
#include "platform/powershell_environment.h"
#include "platform/sim/errno_error.h"
#include "platform/sim/sim_root.h"

extern char** environ;

namespace korvane::platform {
namespace {

// Pipe and wait failures name no file.
OsError errno_error(int error_number) { return sim::errno_error(error_number, {}); }

// A program that cannot be found reads as CreateProcess's "file not found", wherever the
// path pointed.
OsError spawn_error(int error_number) {
    if (error_number == ENOENT) return os_error(win32_error::kFileNotFound);
    return errno_error(error_number);
}

// Owns one file descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(-1); }

    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

OsResult<Pipe> make_pipe() {
    int fds[2];
    // Close-on-exec, so that processes started by other threads never hold our pipes open.
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(errno_error(errno));
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

PipeCollector::ReadChunk reader_of(UniqueFd fd) {
    auto owned = std::make_shared<UniqueFd>(std::move(fd));
    return [owned](std::span<char> buffer) -> OsResult<std::size_t> {
        for (;;) {
            const ssize_t count = ::read(owned->get(), buffer.data(), buffer.size());
            if (count >= 0) return static_cast<std::size_t>(count);
            if (errno != EINTR) return fail(errno_error(errno));
        }
    };
}

std::mutex powershell_override_mutex;
std::optional<std::string> powershell_override;

std::string resolve_program(std::string_view program) {
    if (program != "powershell") return std::string(program);
    {
        std::lock_guard lock(powershell_override_mutex);
        if (powershell_override) return *powershell_override;
    }
    if (const char* chosen = std::getenv("KORVANE_SIM_POWERSHELL"); chosen && *chosen) return chosen;
    std::error_code ignored;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return (self.parent_path() / "powershell").string();
}

// The simulated machine's folders stand for Windows' own; the stand-in answers from them.
SystemFacts simulated_system_facts() {
    const std::filesystem::path root = sim::sim_root();
    const sim::MachineFacts machine = sim::machine_facts();
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    SystemFacts facts;
    facts.system_root = (root / "Windows").string();
    facts.program_files = (root / "Program Files").string();
    facts.program_files_x86 = (root / "Program Files (x86)").string();
    facts.common_program_files = (root / "Program Files" / "Common Files").string();
    facts.common_program_files_x86 = (root / "Program Files (x86)" / "Common Files").string();
    facts.program_data = (root / "ProgramData").string();
    facts.user_profile = sim::profile_folder().string();
    facts.app_data = sim::roaming_app_data().string();
    facts.local_app_data = sim::local_app_data().string();
    facts.temp = sim::user_temp().string();
    facts.computer_name = machine.host_name.value_or(host);
    facts.user_name = machine.user_name();
    facts.processor_architecture = "AMD64";
    facts.number_of_processors = std::max(1u, std::thread::hardware_concurrency());
    facts.separator = '/';
    return facts;
}

// "NAME=value" strings for execve: the built variables, then the simulated host's own.
std::vector<std::string> powershell_environment_entries() {
    std::vector<std::string> entries;
    for (const auto& [name, value] : powershell_environment(simulated_system_facts())) {
        entries.push_back(name + "=" + value);
    }
    // Searched by the stand-in's own children: the system's folders only.
    entries.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
    entries.push_back("KORVANE_SIM_ROOT=" + sim::sim_root().string());
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view entry(*variable);
        if (entry.starts_with("KORVANE_SIM_ROOT=")) continue;
        const std::string_view name = entry.substr(0, entry.find('='));
        // The simulated host's settings and test hooks, the time zone its clock reads, and the
        // sanitizers' options when the tests run under them.
        if (name.starts_with("KORVANE_") || name == "TZ" || name.ends_with("SAN_OPTIONS")) entries.emplace_back(entry);
    }
    return entries;
}

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

std::int32_t exit_code_of(int status) {
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return static_cast<std::int8_t>(WEXITSTATUS(status));
}

// The child leads a process group of its own, which everything it starts joins: killing the
// group ends them all, as a job object does on Windows.
void kill_group(pid_t leader) { ::kill(-leader, SIGKILL); }

}  // namespace

void override_powershell_path(std::optional<std::string> path) {
    std::lock_guard lock(powershell_override_mutex);
    powershell_override = std::move(path);
}

struct ChildProcess::State {
    pid_t pid = -1;
    std::optional<std::int32_t> exit_code;  // set once the child is reaped
    std::unique_ptr<PipeCollector> stdout_collector;
    std::unique_ptr<PipeCollector> stderr_collector;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (pid <= 0 || exit_code) return;
        int status = 0;
        // Exited on its own: what it left running is left alone, as on Windows.
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        kill_group(pid);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

OsResult<ChildProcess> ChildProcess::start(std::string_view program,
                                           std::span<const std::string> arguments) {
    auto out = make_pipe();
    if (!out) return fail(out.error());
    auto err = make_pipe();
    if (!err) return fail(err.error());

    const std::string path = resolve_program(program);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, out->write_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, err->write_end.get(), STDERR_FILENO);
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
    // Descriptors other code left inheritable must not keep its pipes or files open.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
#endif
    // A child starts with no blocked signals and SIGPIPE at its default, whatever this
    // process set for itself.
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigmask(&setup.attributes, &no_signals);
    posix_spawnattr_setsigdefault(&setup.attributes, &default_signals);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<std::string> built_environment;
    std::vector<char*> envp;
    char** environment = environ;
    if (program == "powershell") {
        built_environment = powershell_environment_entries();
        for (std::string& entry : built_environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        environment = envp.data();
    }

    auto state = std::make_unique<State>();
    const int spawn_result =
        ::posix_spawnp(&state->pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environment);
    if (spawn_result != 0) {
        state->pid = -1;
        return fail(spawn_error(spawn_result));
    }
    // Only the child may hold the write ends now, so that the pipes end when it does.
    out->write_end.reset(-1);
    err->write_end.reset(-1);
    try {
        state->stdout_collector = std::make_unique<PipeCollector>(reader_of(std::move(out->read_end)), kMaxChildOutputBytes);
        state->stderr_collector = std::make_unique<PipeCollector>(reader_of(std::move(err->read_end)), kMaxChildOutputBytes);
    } catch (const std::system_error& e) {
        return fail(errno_error(e.code().value()));
    }
    return ChildProcess(std::move(state));
}

OsResult<std::optional<std::int32_t>> ChildProcess::try_wait() {
    if (state_->exit_code) return state_->exit_code;
    int status = 0;
    for (;;) {
        const pid_t reaped = ::waitpid(state_->pid, &status, WNOHANG);
        if (reaped == 0) return std::optional<std::int32_t>();
        if (reaped == state_->pid) break;
        if (errno != EINTR) return fail(errno_error(errno));
    }
    state_->exit_code = exit_code_of(status);
    return state_->exit_code;
}

OsResult<std::int32_t> ChildProcess::wait() {
    if (state_->exit_code) return *state_->exit_code;
    int status = 0;
    while (::waitpid(state_->pid, &status, 0) < 0) {
        if (errno != EINTR) return fail(errno_error(errno));
    }
    state_->exit_code = exit_code_of(status);
    return *state_->exit_code;
}

OsResult<void> ChildProcess::terminate() {
    // Once reaped, the id may already belong to another process.
    if (state_->exit_code) return {};
    // Not yet reaped, so the group (named after the child) cannot belong to anyone else.
    if (::kill(-state_->pid, SIGKILL) != 0 && errno != ESRCH) return fail(errno_error(errno));
    return {};
}

OsResult<CapturedOutput> ChildProcess::take_output() {
    const auto deadline = std::chrono::steady_clock::now() + kOutputDrainAfterExit;
    auto out = state_->stdout_collector->take(deadline);
    if (!out) return fail(out.error());
    auto err = state_->stderr_collector->take(deadline);
    if (!err) return fail(err.error());
    return CapturedOutput{std::move(out).value(), std::move(err).value(), output_overflowed()};
}

bool ChildProcess::output_overflowed() const {
    return state_->stdout_collector->overflowed() || state_->stderr_collector->overflowed();
}

}  // namespace korvane::platform
