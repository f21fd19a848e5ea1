// No OS code: temporary-file cleaning.
#include "services/maintenance/clear_temp.h"

#include "core/powershell/runner.h"
#include "services/maintenance/scripts.h"

namespace korvane::maintenance {
namespace {

constexpr std::uint64_t kScriptTimeoutSecs = 180;

bool is_drive_c(const std::string& mount) {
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
    return free_after > free_before ? (free_after - free_before) >> 20 : 0;
}

Result<std::uint64_t, std::string> clear_temp_files() {
    const std::uint64_t before = drive_c_free_bytes(platform::read_volumes());
    auto cleaned = powershell::run_script(kClearTempScript, "clear_temp", kScriptTimeoutSecs);
    if (!cleaned) return fail(std::move(cleaned).error());
    return whole_mib_gained(before, drive_c_free_bytes(platform::read_volumes()));
}

}  // namespace korvane::maintenance
