// No OS code: what start-up builds after the Windows build check and before the window: the
// catalogue in use, the shared LiveState with its two load samplers, and the command dispatcher
// wired to the transport's event sink.
#pragma once

#include "app/catalogue_start.h"
#include "core/bridge/dispatcher.h"
#include "core/live_state/live_state.h"
#include "services/game_monitor/game_monitor.h"
#include "services/live_stats/load_sampler.h"

namespace korvane::app {

class CoreServices {
public:
    explicit CoreServices(bridge::EventSink& events)
        : catalogue_problem_(start_catalogue()), samplers_(state_), dispatcher_(bridge::Context{events, state_}) {}
    // The game monitor sends events to the transport's sink: it must be gone before the sink is.
    ~CoreServices() { services::game_monitor::stop_monitor_and_wait(); }
    CoreServices(const CoreServices&) = delete;
    CoreServices& operator=(const CoreServices&) = delete;

    LiveState& state() { return state_; }
    // Why the built-in catalogue could not be read; only a broken build has a reason.
    const std::optional<std::string>& catalogue_problem() const { return catalogue_problem_; }
    bridge::Dispatcher& dispatcher() { return dispatcher_; }

private:
    std::optional<std::string> catalogue_problem_;
    LiveState state_;
    services::live_stats::LoadSamplers samplers_;
    bridge::Dispatcher dispatcher_;
};

}  // namespace korvane::app
