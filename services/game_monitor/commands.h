// No OS code: the bridge commands that start and stop the game monitor.
#pragma once

#include <string>

#include "core/bridge/command.h"

namespace korvane::services::game_monitor {

// "start_game_monitor" {"games": [string]}: a task that starts the context's GameMonitor unless
// one runs and resolves null at once; it never waits for the monitor.
Result<bridge::PreparedCommand, std::string> prepare_start_game_monitor(const Json& args, bridge::Context& context);

// "stop_game_monitor": ends the running monitor, if any; null.
Result<bridge::PreparedCommand, std::string> prepare_stop_game_monitor(const Json& args, bridge::Context& context);

}  // namespace korvane::services::game_monitor
