// No OS code: the folder where the elevated core keeps the records that steer its writes
// (applied markers, the change journal, the restore-point record), per machine and changeable
// by administrators only, so that the user's ordinary processes cannot forge them.
#pragma once

#include <filesystem>

#include "platform/os_error.h"

namespace korvane::platform {

// Windows: %ProgramData%\Korvane. Created with a protected access list granting full control to
// SYSTEM and Administrators only; a folder already there (anyone may create folders in
// ProgramData) gets Administrators as owner and the same access list, replacing what it had. A
// link in its place is refused (code 5). Needs an elevated process.
// Simulated host: <sim root>/ProgramData/Korvane, mode 0700, a symbolic link refused likewise.
OsResult<std::filesystem::path> machine_data_folder();

}  // namespace korvane::platform
