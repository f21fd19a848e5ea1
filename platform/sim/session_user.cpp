// Simulated host only: the simulated machine has one user, signed in and running the program.
#include "platform/session_user.h"

#include "platform/sim/sim_root.h"

namespace korvane::platform {

std::optional<SessionUsers> session_users() {
    return SessionUsers{"SIM\\Me", "SIM\\Me", true, sim::local_app_data()};
}

}  // namespace korvane::platform
