// No OS code: the user's shell folders (SHGetKnownFolderPath on Windows; the simulated profile).
#pragma once

#include <filesystem>

#include "platform/os_error.h"

namespace korvane::platform {

// The current user's roaming application-data folder (FOLDERID_RoamingAppData). Fails when the
// system cannot name it or it does not exist.
OsResult<std::filesystem::path> roaming_app_data_folder();

}  // namespace korvane::platform
