// No OS code: the bounded-wait form of the PowerShell runner.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/powershell/output_text.h"
#include "core/powershell/powershell_command.h"
#include "core/powershell/runner.h"
#include "platform/process.h"

namespace korvane::powershell {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);

// The one-shot channel between a caller and its run's thread; the only state they share.
struct BoundedRun {
    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false;
    std::optional<std::string> answer;
    bool abandoned = false;  // the caller stopped waiting: end the script, drop its answer

    void send(std::optional<std::string> text) {
        std::lock_guard lock(mutex);
        if (abandoned) return;
        answer = std::move(text);
        answered = true;
        changed.notify_all();
    }

    // Sleeps one poll interval; true when the caller has given up meanwhile.
    bool wait_for_abandon() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPollInterval, [&] { return abandoned; });
    }
};

std::optional<std::string> usable_output(platform::ChildProcess& child, std::int32_t exit_code) {
    if (exit_code != 0) return std::nullopt;
    auto output = child.take_output();
    if (!output || output->overflowed) return std::nullopt;
    const auto text = decode_strict(output->stdout_bytes);
    if (!text) return std::nullopt;
    const std::string_view trimmed = trim_white_space(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// Runs on the run's own thread. Polls rather than blocking on the exit, so that it can end
// the script as soon as the caller gives up; all use of the process stays on this thread.
void run_on_own_thread(BoundedRun& run, const std::string& script) {
    auto child = platform::ChildProcess::start(kProgram, arguments_without_policy(script));
    if (!child) return run.send(std::nullopt);
    for (;;) {
        const auto exited = child->try_wait();
        if (!exited) return run.send(std::nullopt);
        if (*exited) return run.send(usable_output(*child, **exited));
        // No sampler's answer is 16 MiB long: a script writing that much is ended at once.
        if (child->output_overflowed()) {
            (void)child->terminate();
            (void)child->wait();
            return run.send(std::nullopt);
        }
        if (run.wait_for_abandon()) {
            (void)child->terminate();
            (void)child->wait();
            return;
        }
    }
}

}  // namespace

std::optional<std::string> run_script_bounded(std::string_view script, std::chrono::seconds wait_limit) {
    auto run = std::make_shared<BoundedRun>();
    try {
        std::thread([run, script = std::string(script)] { run_on_own_thread(*run, script); }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;  // no thread to run it on: callers already cope with no value
    }
    std::unique_lock lock(run->mutex);
    if (run->changed.wait_for(lock, wait_limit, [&] { return run->answered; })) return std::move(run->answer);
    run->abandoned = true;
    run->changed.notify_all();
    return std::nullopt;
}

}  // namespace korvane::powershell
