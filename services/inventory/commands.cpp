// No OS code: the inventory's bridge command.
#include "core/bridge/command.h"

#include "services/inventory/system_info.h"

namespace korvane::services::inventory {

// get_system_info: no arguments; never rejects.
Result<bridge::PreparedCommand, std::string> prepare_get_system_info(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{[] { return Reply(system_info()); }};
}

}  // namespace korvane::services::inventory
