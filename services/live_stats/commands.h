// No OS code: the live statistics' bridge command.
#pragma once

#include "core/bridge/command.h"

namespace korvane::services::live_stats {

// get_live_stats: no page arguments; reads the LiveState the context holds. Never rejects.
Result<bridge::PreparedCommand, std::string> prepare_get_live_stats(const Json& args, bridge::Context& context);

}  // namespace korvane::services::live_stats
