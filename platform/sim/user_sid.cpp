// Simulated host only: the SID of the simulated account that runs the program.
#include "platform/user_sid.h"

#include "platform/sim/sim_root.h"

namespace korvane::platform {

std::optional<std::string> current_user_sid() { return sim::account_sid(sim::machine_facts().user_name()); }

}  // namespace korvane::platform
