// No OS code: the current user's local application-data folder as the environment names it.
#pragma once

#include <filesystem>
#include <optional>

namespace korvane::platform {

// %LOCALAPPDATA% when set, not empty and valid UTF-16. The simulated host answers its profile's
// Users\Me\AppData\Local.
std::optional<std::filesystem::path> local_app_data_from_environment();

}  // namespace korvane::platform
