// Simulated host only: the simulated profile stands in for %LOCALAPPDATA%.
#include "platform/local_app_data.h"

#include "platform/sim/sim_root.h"

namespace korvane::platform {

std::optional<std::filesystem::path> local_app_data_from_environment() { return sim::local_app_data(); }

}  // namespace korvane::platform
