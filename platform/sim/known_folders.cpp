// Simulated host only: the shell folders of the simulated profile.
#include "platform/known_folders.h"

#include <system_error>

#include "platform/sim/sim_root.h"

namespace korvane::platform {

OsResult<std::filesystem::path> roaming_app_data_folder() {
    std::filesystem::path folder = sim::roaming_app_data();
    // Windows verifies that the folder exists before naming it; so does the simulation.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return fail(os_error(win32_error::kFileNotFound));
    return folder;
}

}  // namespace korvane::platform
