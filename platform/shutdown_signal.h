// No OS code: the user asking a console program to end (Ctrl+C, SIGTERM).
#pragma once

#include <functional>
#include <memory>

namespace korvane::platform {

// While it lives, SIGINT and SIGTERM no longer end the process: the first of them calls
// `on_request` once, from a thread of the watch's own, so the program can shut down in order.
// Simulated host only (serve mode). One watch at a time.
class ShutdownSignalWatch {
public:
    explicit ShutdownSignalWatch(std::function<void()> on_request);
    ~ShutdownSignalWatch();
    ShutdownSignalWatch(const ShutdownSignalWatch&) = delete;
    ShutdownSignalWatch& operator=(const ShutdownSignalWatch&) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace korvane::platform
