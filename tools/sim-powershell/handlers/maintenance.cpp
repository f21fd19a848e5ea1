// Simulated host only: the memory trim (Linux has nothing to trim: it reports how many other
// processes there are) and temp cleaning (empties the simulated Temp folders).
#include <unistd.h>

#include <filesystem>
#include <ostream>

#include "platform/sim/sim_root.h"
#include "platform/system_reader.h"
#include "services/maintenance/scripts.h"
#include "tools/sim-powershell/handler.h"

namespace korvane::sim_powershell {
namespace {

namespace fs = std::filesystem;

bool is_free_ram_script(std::string_view script) { return script == maintenance::kFreeRamScript; }
bool is_clear_temp_script(std::string_view script) { return script == maintenance::kClearTempScript; }

// Every process but this one, the idle process (0) and System (4), as the script counts them.
int run_free_ram(std::string_view, std::ostream& out, std::ostream&) {
    const auto self = static_cast<std::uint32_t>(::getpid());
    std::uint64_t count = 0;
    if (const auto ids = platform::list_process_ids()) {
        for (const std::uint32_t pid : *ids) count += pid != self && pid != 0 && pid != 4 ? 1 : 0;
    }
    out << count << "\r\n";
    return 0;
}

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
    handlers.push_back({"free_ram", is_free_ram_script, run_free_ram});
    handlers.push_back({"clear_temp", is_clear_temp_script, run_clear_temp});
}

}  // namespace korvane::sim_powershell
