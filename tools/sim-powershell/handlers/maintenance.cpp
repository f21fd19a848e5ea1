// Simulated host only: temp cleaning (empties the simulated Temp folders).
#include <filesystem>
#include <ostream>

#include "platform/sim/sim_root.h"
#include "services/maintenance/scripts.h"
#include "tools/sim-powershell/handler.h"

namespace korvane::sim_powershell {
namespace {

namespace fs = std::filesystem;

bool is_clear_temp_script(std::string_view script) { return script == maintenance::kClearTempScript; }

// Deletes what can be deleted and passes over the rest silently, as Remove-Item does under
// $ErrorActionPreference = 'SilentlyContinue'.
void empty_folder(const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
    }
}

int run_clear_temp(std::string_view, std::ostream&, std::ostream&) {
    empty_folder(platform::sim::user_temp());
    empty_folder(platform::sim::windows_temp());
    return 0;
}

}  // namespace

void add_maintenance_handlers(std::vector<Handler>& handlers) {
    handlers.push_back({"clear_temp", is_clear_temp_script, run_clear_temp});
}

}  // namespace korvane::sim_powershell
