// Every service state the program's commands reach through the bridge's context, as CoreServices
// holds them, without the load samplers or the catalogue start-up.
#pragma once

#include "core/bridge/command.h"
#include "services/game_monitor/game_monitor.h"
#include "services/live_stats/live_state.h"

namespace korvane::testing {

struct ServiceStatesForTests {
    explicit ServiceStatesForTests(bridge::EventSink& events) : game_monitor(events) {}

    services::live_stats::LiveState live_state;
    services::game_monitor::GameMonitor game_monitor;  // stops and waits for its threads when it goes
    bridge::ServiceStates states{live_state, game_monitor};
};

}  // namespace korvane::testing
