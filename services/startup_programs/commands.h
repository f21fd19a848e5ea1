// No OS code: the startup-program commands of the bridge (both direct).
#pragma once

#include <string>

#include "core/bridge/command.h"

namespace korvane::services::startup_programs {

// No arguments; resolves with [{"name", "command", "hive", "enabled"}], sorted; never rejects.
Result<bridge::PreparedCommand, std::string> prepare_list_startup_programs(const Json& args, bridge::Context&);
// "name": string, "hive": string, "enabled": bool; resolves with null.
Result<bridge::PreparedCommand, std::string> prepare_set_startup_enabled(const Json& args, bridge::Context&);

}  // namespace korvane::services::startup_programs
