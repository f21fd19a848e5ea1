// No OS code: temporary-file cleaning.
#include "services/maintenance/clear_temp.h"

#include "platform/temp_cleaner.h"

namespace korvane::services::maintenance {
namespace {

bool is_drive_c(const std::string& mount) {
    // The size check comes first so that an empty or one-character mount is never indexed. Only
    // the first two characters are compared, so "C:", "c:" and "C:\" all match.
    return mount.size() >= 2 && (mount[0] == 'C' || mount[0] == 'c') && mount[1] == ':';
}

}  // namespace

std::uint64_t drive_c_free_bytes(const std::vector<platform::Volume>& volumes) {
    for (const platform::Volume& volume : volumes) {
        if (is_drive_c(volume.mount)) return volume.free_bytes;
    }
    return 0;
}

std::uint64_t whole_mib_gained(std::uint64_t free_before, std::uint64_t free_after) {
    // The comparison keeps the unsigned subtraction from wrapping when the drive filled up
    // meanwhile. The shift drops the remainder: a gain of 3,670,016 bytes (3.5 MiB) answers 3.
    return free_after > free_before ? (free_after - free_before) >> 20 : 0;
}

Result<std::vector<std::filesystem::path>, std::string> temp_folders(const std::optional<platform::SessionUsers>& users) {
    // An empty path is refused too: joined with "Temp" it would become a relative path, resolved
    // against the current directory.
    if (!users || !users->signed_in_local_app_data || users->signed_in_local_app_data->empty()) {
        return fail(std::string("Cannot find the signed-in user's temporary folder; nothing was cleaned"));
    }
    auto windows = platform::windows_temp_folder();
    if (!windows) return fail("Cannot find Windows' temporary folder; nothing was cleaned: " + windows.error().message);
    return std::vector<std::filesystem::path>{*users->signed_in_local_app_data / "Temp", std::move(*windows)};
}

Result<std::uint64_t, std::string> clear_temp_files(const std::optional<platform::SessionUsers>& users) {
    auto folders = temp_folders(users);
    if (!folders) return fail(std::move(folders).error());
    // Must be read before the loop below deletes anything, since the gain is the difference
    // between two readings; whatever other programs write or free in between counts as well.
    const std::uint64_t before = drive_c_free_bytes(platform::read_volumes());
    // A folder that cannot be opened (missing, or a link) has nothing of its own to clean.
    for (const auto& folder : *folders) (void)platform::empty_folder_in_place(folder);
    return whole_mib_gained(before, drive_c_free_bytes(platform::read_volumes()));
}

}  // namespace korvane::services::maintenance
