// Simulated host only: temp cleaning (empties the simulated Temp folders).
#include <ostream>

#include "platform/sim/sim_root.h"
#include "platform/temp_cleaner.h"
#include "services/maintenance/scripts.h"
#include "tools/sim-powershell/handler.h"

namespace korvane::sim_powershell {
namespace {

bool is_clear_temp_script(std::string_view script) { return script == services::maintenance::kClearTempScript; }

// As the script does: what can be deleted goes, the rest is passed over silently, and a link is
// deleted as the link, never entered. The core's own cleaner does the walking.
int run_clear_temp(std::string_view, std::ostream&, std::ostream&) {
    (void)platform::empty_folder_in_place(platform::sim::user_temp());
    (void)platform::empty_folder_in_place(platform::sim::windows_temp());
    return 0;
}

}  // namespace

void add_maintenance_handlers(std::vector<Handler>& handlers) {
    handlers.push_back({"clear_temp", is_clear_temp_script, run_clear_temp});
}

}  // namespace korvane::sim_powershell
