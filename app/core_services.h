// No OS code: what start-up builds after the Windows build check and before the window: the
// catalogue in use, each service's state (the live statistics with their two load samplers, the
// game monitor), and the command dispatcher wired to the transport's event sink.
#pragma once

#include "app/catalogue_start.h"
#include "core/bridge/dispatcher.h"
#include "services/game_monitor/game_monitor.h"
#include "services/live_stats/live_state.h"
#include "services/live_stats/load_sampler.h"

namespace korvane::app {

// Members are destroyed in the reverse of their order here: the dispatcher first (its executors
// finish the queued work while every state is alive), then the game monitor (it stops and waits
// for its threads, which send to `events`: the sink must outlive this object), then the samplers
// before the state they write.
class CoreServices {
public:
    explicit CoreServices(bridge::EventSink& events)
        : catalogue_problem_(start_catalogue()),
          samplers_(live_state_),
          game_monitor_(events),
          dispatcher_(bridge::Context{events, states_}) {}
    CoreServices(const CoreServices&) = delete;
    CoreServices& operator=(const CoreServices&) = delete;

    services::live_stats::LiveState& live_state() { return live_state_; }
    // Why the built-in catalogue could not be read; only a broken build has a reason.
    const std::optional<std::string>& catalogue_problem() const { return catalogue_problem_; }
    bridge::Dispatcher& dispatcher() { return dispatcher_; }

private:
    std::optional<std::string> catalogue_problem_;
    services::live_stats::LiveState live_state_;
    services::live_stats::LoadSamplers samplers_;
    services::game_monitor::GameMonitor game_monitor_;
    bridge::ServiceStates states_{live_state_, game_monitor_};
    bridge::Dispatcher dispatcher_;
};

}  // namespace korvane::app
