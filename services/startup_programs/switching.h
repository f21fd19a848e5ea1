// No OS code: switching one startup entry on or off through its StartupApproved value.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace korvane::services::startup_programs {

// Writes the 12-byte StartupApproved value for the entry `name` of `hive` (compared exactly)
// where Windows reads it: "Folder" under the per-user StartupFolder key and "FolderAll" under the
// machine-wide one, each named by the shortcut's file name ("<name>.lnk"); "HKLM" under the
// machine-wide Run key, or Run32 for an entry of the 32-bit Run key (both when it is in both);
// anything else under the per-user Run key. The key is created when missing; the Run value or
// shortcut itself is never touched. Errors are the texts the page shows.
Result<void, std::string> set_startup_enabled(std::string_view name, std::string_view hive, bool enabled);

}  // namespace korvane::services::startup_programs
