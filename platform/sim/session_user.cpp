// Simulated host only: the account named in machine.json is signed in and runs the program.
#include "platform/session_user.h"

#include "platform/sim/sim_root.h"

namespace korvane::platform {

std::optional<SessionUsers> session_users() {
    const std::string account = "SIM\\" + sim::machine_facts().user_name();
    return SessionUsers{account, account, true, sim::local_app_data()};
}

}  // namespace korvane::platform
