// No OS code: running the restore-point listing script with a bound on the wait.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/powershell/runner.h"

namespace korvane::services::restore_points {

// How long the listing may take before it is ended, as for every other fixed system script.
inline constexpr std::chrono::seconds kListingTimeLimit{180};
inline constexpr std::string_view kListingLabel = "restore_points";

// Runs `script` like the runner's unbounded form (the command line with the execution policy
// bypassed; the exit code and both streams handed back raw), but ends PowerShell once
// `time_limit` has passed and fails with "[restore_points] timed out after <seconds> seconds",
// and ends it as soon as either stream goes past the output cap, failing with
// "[restore_points] output exceeded 16 MiB; the script was stopped" (without "; the script was
// stopped" when it had already exited). A start failure is the system's text without prefix.
Result<powershell::RawOutcome, std::string> run_listing_script(std::string_view script,
                                                               std::chrono::seconds time_limit);

}  // namespace korvane::services::restore_points
