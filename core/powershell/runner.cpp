// No OS code: the main and unbounded forms of the PowerShell runner.
#include "core/powershell/runner.h"

#include <thread>
#include <vector>

#include "core/bridge/bounded_json.h"
#include "core/powershell/output_text.h"
#include "core/powershell/powershell_command.h"
#include "platform/process.h"

namespace korvane::powershell {
namespace {

// Both forms start a fresh PowerShell process and poll it every 100 ms instead of blocking on its
// exit, so that the same loop can stop a script whose output passes the cap. run_script also
// enforces a time limit and turns a non-zero exit into an error, while run_script_unbounded hands
// the exit code and raw bytes back for the caller to judge. In both, output is collected only
// after the exit has been seen.
constexpr auto kExitPollInterval = std::chrono::milliseconds(100);

std::string bracketed(std::string_view label) { return "[" + std::string(label) + "]"; }

// Ends a script that is no longer wanted; a failure to end or to wait changes no answer.
void stop_script(platform::ChildProcess& child) {
    (void)child.terminate();
    (void)child.wait();
}

}  // namespace

std::string output_exceeded_text(std::string_view who, bool stopped) {
    std::string text = std::string(who) + " output exceeded " + bridge::size_text(platform::kMaxChildOutputBytes);
    if (stopped) text += "; the script was stopped";
    return text;
}

Result<std::string, std::string> run_script(std::string_view script, std::string_view label,
                                            std::uint64_t timeout_secs) {
    auto child = platform::ChildProcess::start(kProgram, arguments_with_policy(script));
    if (!child) return fail("Failed to launch PowerShell: " + child.error().message);
    const auto started = std::chrono::steady_clock::now();

    for (;;) {
        // The result has two layers: a failed outer one means the process could not be queried, an
        // empty inner one means it is still running.
        const auto exited = child->try_wait();
        if (!exited) {
            return fail(bracketed(label) + " failed while waiting for PowerShell: " + exited.error().message);
        }
        if (const std::optional<std::int32_t> exit_code = *exited) {
            auto output = child->take_output();
            if (!output) return fail("Failed to collect PowerShell output: " + output.error().message);
            // A script can pass the cap and exit between two polls, so the flag is tested again
            // here; nothing was stopped, hence false.
            if (output->overflowed) return fail(output_exceeded_text(bracketed(label), false));
            // On a non-zero exit the standard output is dropped and only standard error reaches
            // the caller.
            if (*exit_code != 0) {
                return fail(bracketed(label) + " exit " + std::to_string(*exit_code) + ": " +
                            decode_lossy(output->stderr_bytes));
            }
            return decode_lossy(output->stdout_bytes);
        }
        if (child->output_overflowed()) {
            stop_script(*child);
            return fail(output_exceeded_text(bracketed(label), true));
        }
        // The cast drops fractions: with a limit of 5, 4.9 seconds count as 4 and the script goes
        // on. The exit is tested earlier in the loop, so a script that finished during the last
        // sleep still gets its answer, even with a limit of 0.
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::steady_clock::now() - started);
        if (static_cast<std::uint64_t>(elapsed.count()) >= timeout_secs) {
            stop_script(*child);
            return fail(bracketed(label) + " timed out after " + std::to_string(timeout_secs) + " seconds");
        }
        std::this_thread::sleep_for(kExitPollInterval);
    }
}

Result<RawOutcome, std::string> run_script_unbounded(std::string_view script) {
    auto child = platform::ChildProcess::start(kProgram, arguments_with_policy(script));
    if (!child) return fail(child.error().message);
    // Polled rather than waited on, so that a script that writes without end is stopped.
    std::int32_t exit_code = 0;
    for (;;) {
        const auto exited = child->try_wait();
        if (!exited) return fail(exited.error().message);
        if (*exited) {
            exit_code = **exited;
            break;
        }
        if (child->output_overflowed()) {
            stop_script(*child);
            return fail(output_exceeded_text("PowerShell", true));
        }
        std::this_thread::sleep_for(kExitPollInterval);
    }
    auto output = child->take_output();
    if (!output) return fail(output.error().message);
    if (output->overflowed) return fail(output_exceeded_text("PowerShell", false));
    // A non-zero exit is a success here, and the bytes are not decoded.
    return RawOutcome{exit_code, std::move(output->stdout_bytes), std::move(output->stderr_bytes)};
}

}  // namespace korvane::powershell
