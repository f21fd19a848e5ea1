// Simulated host only: the Explorer restart, which has nothing to restart on Linux.
#include <ostream>

#include "tools/sim-powershell/handler.h"

namespace korvane::sim_powershell {
namespace {

constexpr std::string_view kShortRestart = "Stop-Process -Name explorer -Force; Start-Process explorer";

bool is_explorer_restart(std::string_view script) { return script == kShortRestart; }

int restart_explorer(std::string_view, std::ostream&, std::ostream&) { return 0; }

}  // namespace

void add_explorer_handlers(std::vector<Handler>& handlers) {
    handlers.push_back({"explorer", is_explorer_restart, restart_explorer});
}

}  // namespace korvane::sim_powershell
