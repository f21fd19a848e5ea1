// Simulated host only (Linux): the machine's data folder as a 0755 folder in the simulated
// ProgramData, changed by the elevated program only.
#include "platform/machine_data.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/sim/errno_error.h"
#include "platform/sim/sim_root.h"

namespace korvane::platform {
namespace {

constexpr mode_t kMachineDataMode = 0755;

std::filesystem::path folder_path() { return sim::sim_root() / "ProgramData" / "Korvane"; }

// A real folder, not a link to one.
OsResult<void> check_folder(const std::filesystem::path& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return fail(sim::errno_error(errno, folder));
    if (!S_ISDIR(info.st_mode)) return fail(os_error(win32_error::kAccessDenied));
    return {};
}

}  // namespace

OsResult<std::filesystem::path> machine_data_folder() {
    // Users may read the folder but not change it or its access list.
    if (!sim::machine_facts().is_elevated()) return fail(os_error(win32_error::kAccessDenied));
    const std::filesystem::path program_data = sim::sim_root() / "ProgramData";
    if (auto made = create_folder_tree(program_data); !made) return fail(std::move(made).error());
    std::filesystem::path folder = folder_path();
    if (::mkdir(folder.c_str(), kMachineDataMode) != 0 && errno != EEXIST) return fail(sim::errno_error(errno, folder));
    // Whoever made it, it ends up a real folder that only its owner may change.
    if (auto checked = check_folder(folder); !checked) return fail(std::move(checked).error());
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return fail(sim::errno_error(errno, folder));
    if ((info.st_mode & 07777) != kMachineDataMode && ::chmod(folder.c_str(), kMachineDataMode) != 0) {
        return fail(sim::errno_error(errno, folder));
    }
    return folder;
}

OsResult<std::filesystem::path> machine_data_folder_to_read() {
    std::filesystem::path folder = folder_path();
    if (auto checked = check_folder(folder); !checked) return fail(std::move(checked).error());
    return folder;
}

}  // namespace korvane::platform
