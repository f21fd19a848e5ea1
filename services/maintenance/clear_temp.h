// No OS code: emptying the signed-in user's and Windows' temporary folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/session_user.h"
#include "platform/system_reader.h"

namespace korvane::services::maintenance {

// The free bytes of the first volume mounted at C:, or 0 when there is none.
std::uint64_t drive_c_free_bytes(const std::vector<platform::Volume>& volumes);

// Whole mebibytes gained; 0 when free space did not grow.
std::uint64_t whole_mib_gained(std::uint64_t free_before, std::uint64_t free_after);

// The folders to empty: the signed-in user's temporary folder (Temp in their local application
// data, which is not this process's own when an administrator's password elevated it) and
// Windows' own. Fails, naming the folder, when either cannot be found: the elevated account's
// folder is never cleaned in the user's place.
Result<std::vector<std::filesystem::path>, std::string> temp_folders(const std::optional<platform::SessionUsers>& users);

// Empties the folders of temp_folders (platform::empty_folder_in_place: by handle, links deleted
// as links and never entered; files in use stay) and answers the free space it gained on drive
// C: (only there, wherever the folders are). A folder that is itself a link is left alone. Fails
// with temp_folders' text before anything is deleted.
Result<std::uint64_t, std::string> clear_temp_files(const std::optional<platform::SessionUsers>& users);

}  // namespace korvane::services::maintenance
