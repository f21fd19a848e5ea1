// No OS code: the inventory's bridge command.
#include "services/inventory/commands.h"

#include "services/inventory/system_info.h"

namespace korvane::services::inventory {

Result<bridge::PreparedCommand, std::string> prepare_get_system_info(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{[] { return Reply(system_info()); }};
}

}  // namespace korvane::services::inventory
