// No OS code: the folder where the elevated core keeps the records that steer its writes (the
// change journal, the kept catalogue), per machine: administrators change them, users read them,
// so that the user's ordinary processes cannot forge them.
#pragma once

#include <filesystem>

#include "platform/os_error.h"

namespace korvane::platform {

// Windows: %ProgramData%\Korvane. Created with a protected access list granting full control to
// SYSTEM and Administrators and read to Users, owner Administrators; a folder already there
// (anyone may create folders in ProgramData) gets Administrators as owner and the same access
// list, replacing what it had. A link in its place is refused (code 5). Needs an elevated process:
// without one it fails (an unelevated process may neither own nor re-list the folder).
// Simulated host: <sim root>/ProgramData/Korvane, mode 0755, a symbolic link refused likewise;
// an unelevated simulated process (machine.json "elevated": false) is refused with code 5.
OsResult<std::filesystem::path> machine_data_folder();

// The same folder for reading only, as any user may: nothing is created or changed. Fails with
// code 2 or 3 when it is not there yet, code 5 when a link or a file stands in its place.
OsResult<std::filesystem::path> machine_data_folder_to_read();

}  // namespace korvane::platform
