// No OS code: the maintenance actions' bridge commands. None takes arguments.
#pragma once

#include "core/bridge/command.h"

namespace korvane::services::maintenance {

using Prepared = Result<bridge::PreparedCommand, std::string>;

// Booleans; never reject.
Prepared prepare_is_elevated(const Json& args, bridge::Context& context);
Prepared prepare_is_laptop(const Json& args, bridge::Context& context);
// Reject with the PowerShell runner's text.
Prepared prepare_free_system_ram(const Json& args, bridge::Context& context);
Prepared prepare_clear_temp_files(const Json& args, bridge::Context& context);
Prepared prepare_restart_explorer(const Json& args, bridge::Context& context);

}  // namespace korvane::services::maintenance
