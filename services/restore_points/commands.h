// No OS code: the restore-point commands of the bridge (all direct).
#pragma once

#include <string>

#include "core/bridge/command.h"

namespace korvane::services::restore_points {

// No arguments; resolves with the creation script's output (normally empty).
Result<bridge::PreparedCommand, std::string> prepare_create_restore_point(const Json& args, bridge::Context&);
// No arguments; resolves with the machine's restore points, never with an empty list.
Result<bridge::PreparedCommand, std::string> prepare_get_restore_points(const Json& args, bridge::Context&);
// "sequenceNumber": u32; resolves with null (when Windows does not restart first).
Result<bridge::PreparedCommand, std::string> prepare_run_system_restore(const Json& args, bridge::Context&);

}  // namespace korvane::services::restore_points
