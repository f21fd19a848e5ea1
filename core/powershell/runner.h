// No OS code: runs Windows PowerShell scripts without a window and words what happened.
// Every run starts a fresh process; the runner keeps no state, so runs on different threads
// proceed independently.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace korvane::powershell {

struct RawOutcome {
    std::int32_t exit_code = 0;
    std::string stdout_bytes;
    std::string stderr_bytes;
};

// Main form: waits up to `timeout_secs` whole seconds, then kills PowerShell and every process
// the script started (its process group on the simulated host, its job object on Windows).
// Answers the script's standard output (UTF-8, invalid sequences replaced by U+FFFD, untrimmed),
// or one of these errors:
//   "Failed to launch PowerShell: <system text>"
//   "[<label>] failed while waiting for PowerShell: <system text>"
//   "Failed to collect PowerShell output: <system text>"
//   "[<label>] timed out after <timeout_secs> seconds"
//   "[<label>] exit <signed code>: <standard error, untrimmed>"
//   "[<label>] output exceeded 16 MiB; the script was stopped" (either stream; the script and
//     what it started are ended at once, and nothing past the limit is kept), or without
//     "; the script was stopped" when the script had exited before that was seen
Result<std::string, std::string> run_script(std::string_view script, std::string_view label,
                                            std::uint64_t timeout_secs);

// Unbounded form: runs the script to its end. Fails when PowerShell cannot be started, with the
// system's text and no prefix, and with "PowerShell output exceeded 16 MiB; the script was
// stopped" when either stream goes past the limit.
Result<RawOutcome, std::string> run_script_unbounded(std::string_view script);

// "<who> output exceeded 16 MiB", followed by "; the script was stopped" when `stopped`: how a run
// whose output went past the cap (platform::kMaxChildOutputBytes) fails. `who` is "[<label>]"
// for a labelled run, "PowerShell" otherwise.
std::string output_exceeded_text(std::string_view who, bool stopped);

// Bounded-wait form: the trimmed standard output when, within `wait_limit`, the script started,
// exited with 0, wrote valid UTF-8 and left something after trimming; otherwise nullopt.
// The script runs on a thread of its own; one still running at the limit is ended there, so
// callers that retry at once never pile up processes.
std::optional<std::string> run_script_bounded(std::string_view script, std::chrono::seconds wait_limit);

}  // namespace korvane::powershell
