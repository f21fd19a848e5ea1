// No OS code: the inventory's bridge command.
#pragma once

#include "core/bridge/command.h"

namespace korvane::services::inventory {

// get_system_info: no arguments; never rejects.
Result<bridge::PreparedCommand, std::string> prepare_get_system_info(const Json& args, bridge::Context& context);

}  // namespace korvane::services::inventory
