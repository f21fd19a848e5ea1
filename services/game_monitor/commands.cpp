// No OS code: the game monitor's bridge commands.
#include "services/game_monitor/commands.h"

#include "services/game_monitor/game_monitor.h"

namespace korvane::services::game_monitor {
namespace {

std::function<Reply(const std::string&)> failure_of(std::string_view command) {
    return [command](const std::string& reason) -> Reply { return fail(std::string(command) + " failed: " + reason); };
}

}  // namespace

Result<bridge::PreparedCommand, std::string> prepare_start_game_monitor(const Json& args, bridge::Context& context) {
    constexpr std::string_view kName = "start_game_monitor";
    auto games = bridge::read_arg(args, "games", kName, bridge::read_string_list);
    if (!games) return fail(std::move(games).error());
    bridge::EventSink* events = &context.events;
    return bridge::PreparedCommand{[events, games = std::move(games).value()]() -> Reply {
                                       start_monitor(*events, games);
                                       return Json(nullptr);
                                   },
                                   failure_of(kName)};
}

Result<bridge::PreparedCommand, std::string> prepare_stop_game_monitor(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{[]() -> Reply {
                                       stop_monitor();
                                       return Json(nullptr);
                                   },
                                   failure_of("stop_game_monitor")};
}

}  // namespace korvane::services::game_monitor
