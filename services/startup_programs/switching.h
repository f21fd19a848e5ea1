// No OS code: switching one startup entry on or off through its StartupApproved value.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace korvane::startup_programs {

// Writes the 12-byte StartupApproved value `name` for an entry of `hive` (compared exactly):
// "Folder" and "FolderAll" under the per-user StartupFolder key, "HKLM" under the machine-wide
// Run key, anything else under the per-user Run key. The key is created when missing; the Run
// value or shortcut itself is never touched. Errors are the texts the page shows.
Result<void, std::string> set_startup_enabled(std::string_view name, std::string_view hive, bool enabled);

}  // namespace korvane::startup_programs
