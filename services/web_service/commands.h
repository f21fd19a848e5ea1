// No OS code: the window shell's web-service operations, as bridge commands.
#pragma once

#include <string>

#include "core/bridge/command.h"

namespace korvane::services::web_service {

// "fetch_games": the service's game list (a JSON object whose member names are the games Game
// Boost watches for); "fetch_tweak_stats": tweak id to the number of users who applied it. Each
// waits at most 6 s and is rejected, "<what> failed: <reason>", unless the answer is an object.
Result<bridge::PreparedCommand, std::string> prepare_fetch_games(const Json& args, bridge::Context& context);
Result<bridge::PreparedCommand, std::string> prepare_fetch_tweak_stats(const Json& args, bridge::Context& context);

}  // namespace korvane::services::web_service
