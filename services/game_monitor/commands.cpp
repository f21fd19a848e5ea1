// No OS code: the game monitor's bridge commands.
#include "core/bridge/command.h"

#include "services/game_monitor/game_monitor.h"

namespace korvane::services::game_monitor {

// "start_game_monitor" {"games": [string]}: a task that starts the context's GameMonitor unless
// one runs and resolves null at once; it never waits for the monitor.
Result<bridge::PreparedCommand, std::string> prepare_start_game_monitor(const Json& args, bridge::Context& context) {
    auto read = bridge::read_args(args, "start_game_monitor", bridge::field("games", bridge::read_string_list));
    if (!read) return fail(std::move(read).error());
    auto [games] = std::move(read).value();
    GameMonitor* monitor = &context.get<GameMonitor>();
    return bridge::PreparedCommand{[monitor, games = std::move(games)]() -> Reply {
        monitor->start(games);
        return Json(nullptr);
    }};
}

// "stop_game_monitor": ends the running monitor, if any; null.
Result<bridge::PreparedCommand, std::string> prepare_stop_game_monitor(const Json&, bridge::Context& context) {
    GameMonitor* monitor = &context.get<GameMonitor>();
    return bridge::PreparedCommand{[monitor]() -> Reply {
        monitor->stop();
        return Json(nullptr);
    }};
}

}  // namespace korvane::services::game_monitor
