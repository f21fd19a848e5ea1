// Simulated host only: SIGINT/SIGTERM through a self-pipe read by a watcher thread.
#include "platform/shutdown_signal.h"
#include "platform/thread_name.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace korvane::platform {
namespace {

// Written by the signal handler, so a plain int: write(2) is async-signal-safe.
std::atomic<int> g_signal_pipe_write{-1};

void on_signal(int) {
    const int saved_errno = errno;
    const int fd = g_signal_pipe_write.load();
    if (fd >= 0) {
        const char byte = 's';
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    }
    errno = saved_errno;
}

}  // namespace

struct ShutdownSignalWatch::State {
    int pipe_fds[2] = {-1, -1};
    struct sigaction old_int {};
    struct sigaction old_term {};
    std::thread watcher;
};

ShutdownSignalWatch::ShutdownSignalWatch(std::function<void()> on_request) : state_(std::make_unique<State>()) {
    if (::pipe2(state_->pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // no watch: signals keep their default
    g_signal_pipe_write.store(state_->pipe_fds[1]);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &state_->old_int);
    ::sigaction(SIGTERM, &action, &state_->old_term);
    state_->watcher = std::thread([state = state_.get(), on_request = std::move(on_request)] {
        name_this_thread("korvane-signals");
        const int read_fd = state->pipe_fds[0];
        pollfd waiting{read_fd, POLLIN, 0};
        while (true) {
            if (::poll(&waiting, 1, -1) < 0 && errno != EINTR) return;
            char byte = 0;
            if (::read(read_fd, &byte, 1) != 1) continue;
            if (byte == 's') {
                // A second Ctrl+C ends the process at once, should the orderly shutdown hang.
                ::sigaction(SIGINT, &state->old_int, nullptr);
                ::sigaction(SIGTERM, &state->old_term, nullptr);
                on_request();
            }
            return;  // a signal, or 'q' from the destructor
        }
    });
}

ShutdownSignalWatch::~ShutdownSignalWatch() {
    if (state_->pipe_fds[0] < 0) return;
    ::sigaction(SIGINT, &state_->old_int, nullptr);
    ::sigaction(SIGTERM, &state_->old_term, nullptr);
    g_signal_pipe_write.store(-1);
    const char byte = 'q';
    [[maybe_unused]] const auto written = ::write(state_->pipe_fds[1], &byte, 1);
    state_->watcher.join();
    ::close(state_->pipe_fds[0]);
    ::close(state_->pipe_fds[1]);
}

}  // namespace korvane::platform
