// No OS code: a program started to run on by itself, whatever becomes of this process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/os_error.h"

namespace korvane::platform {

// A process of its own, started from `working_directory`. Unlike ChildProcess it is in no job or
// process group of this process's: nothing ends it when this process exits, is ended, or drops
// the handle, and this process never ends it either. Windows starts it with
// CREATE_BREAKAWAY_FROM_JOB, so that it also leaves a job this process was put in (when that job
// allows it; otherwise it stays in that job, which is not Korvane's), inheriting no handle; the
// simulated host starts it in a session of its own with standard input from /dev/null and this
// process's standard output and error. Both pass this process's environment on.
class DetachedProcess {
public:
    // `program` is a full path; it is started as is, with no search.
    static OsResult<DetachedProcess> start(const std::filesystem::path& program, std::span<const std::string> arguments,
                                           const std::filesystem::path& working_directory);

    DetachedProcess(DetachedProcess&&) noexcept;
    DetachedProcess& operator=(DetachedProcess&&) noexcept;
    DetachedProcess(const DetachedProcess&) = delete;
    DetachedProcess& operator=(const DetachedProcess&) = delete;
    // Lets go of the process; it runs on.
    ~DetachedProcess();

    // The exit code once it has exited, nullopt while it runs. Never blocks.
    OsResult<std::optional<std::int32_t>> try_wait();
    // The system's process id.
    std::uint32_t id() const;

private:
    struct State;
    explicit DetachedProcess(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace korvane::platform
