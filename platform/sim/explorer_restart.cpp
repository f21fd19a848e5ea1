// Simulated host only: there is no shell on Linux; a restart is noted for the tests and demos.
#include "platform/explorer_restart.h"

#include <chrono>
#include <fstream>

#include "platform/sim/sim_root.h"

namespace korvane::platform {

Result<void, std::string> restart_explorer() {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::ofstream log(sim::sim_root() / "explorer_restarts.log", std::ios::app);
    log << now << "\tExplorer restarted for the signed-in user\n";
    if (!log) return fail(std::string("Explorer cannot be restarted: the simulated machine cannot be written."));
    return {};
}

}  // namespace korvane::platform
