// No OS code: the background monitor that tells the page when a listed game starts and ends.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/bridge/event_sink.h"

namespace korvane::services::game_monitor {

inline constexpr std::chrono::milliseconds kPollInterval{3000};

// Starts a monitor thread watching for `games` (executable file names, any case) unless one is
// running; a second start drops its list. Answers whether this call started one. The monitor
// looks at once and then every `poll_interval`, and sends "game-started" {"name", "pid"} and
// "game-stopped" (null) to `events`, which must outlive it (see stop_monitor_and_wait).
bool start_monitor(bridge::EventSink& events, const std::vector<std::string>& games,
                   std::chrono::milliseconds poll_interval = kPollInterval);

// Ends the running monitor, if any, without waiting for its thread: once this returns that
// monitor sends nothing more, so a start that follows at once never runs beside it.
void stop_monitor();

// stop_monitor(), then waits until every monitor thread has ended: for shutdown and tests,
// before the event sink goes away.
void stop_monitor_and_wait();

}  // namespace korvane::services::game_monitor
