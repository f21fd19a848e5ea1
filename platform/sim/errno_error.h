// Simulated host only: Linux errno values as the Win32 errors Windows reports for the same fault.
#pragma once

#include <filesystem>

#include "platform/os_error.h"

namespace korvane::platform::sim {

// The Win32 error for `error_number` raised by a call on `path`. A missing entry is told apart
// as Windows does: code 2 when its folder exists, code 3 when the folder is missing too.
OsError errno_error(int error_number, const std::filesystem::path& path);

}  // namespace korvane::platform::sim
