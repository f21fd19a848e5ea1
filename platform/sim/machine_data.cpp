// Simulated host only (Linux): the machine's data folder as a 0700 folder in the simulated
// ProgramData.
#include "platform/machine_data.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/sim/errno_error.h"
#include "platform/sim/sim_root.h"

namespace korvane::platform {

OsResult<std::filesystem::path> machine_data_folder() {
    const std::filesystem::path program_data = sim::sim_root() / "ProgramData";
    if (auto made = create_folder_tree(program_data); !made) return fail(std::move(made).error());
    std::filesystem::path folder = program_data / "Korvane";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(sim::errno_error(errno, folder));
    // Whoever made it, it ends up a real folder that only its owner may enter.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return fail(sim::errno_error(errno, folder));
    if (!S_ISDIR(info.st_mode)) return fail(os_error(win32_error::kAccessDenied));
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        return fail(sim::errno_error(errno, folder));
    }
    return folder;
}

}  // namespace korvane::platform
