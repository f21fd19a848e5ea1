// No OS code: reading what the restore-point listing script printed.
#pragma once

#include <string>
#include <string_view>

#include "core/bridge/json.h"

namespace korvane::services::restore_points {

// The texts a listing rejects with besides PowerShell's own start failure.
inline constexpr std::string_view kNoRestorePointsText =
    "No restore points returned. Make sure Korvane is running as Administrator.";
inline constexpr std::string_view kPowerShellErrorPrefix = "PowerShell error: ";
inline constexpr std::string_view kParseErrorPrefix = "Parse error: ";
inline constexpr std::string_view kRawSeparator = " \u2014 raw: ";

// Turns the listing script's standard output and standard error (raw bytes) into the array of
// {"sequence_number", "description", "creation_time"} objects, in the script's order. An empty
// listing ("", "[]", "null" or an empty array written otherwise) is never an answer: it rejects
// with the error stream when there is one, else with kNoRestorePointsText. Output that is not
// the wire format (a NUL byte included) rejects with
// "Parse error: <reader's message> — raw: <trimmed output>".
Reply read_restore_point_listing(std::string_view stdout_bytes, std::string_view stderr_bytes);

}  // namespace korvane::services::restore_points
