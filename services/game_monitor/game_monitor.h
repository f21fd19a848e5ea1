// No OS code: the background monitor that tells the page when a listed game starts and ends.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/bridge/event_sink.h"

namespace korvane::services::game_monitor {

inline constexpr std::chrono::milliseconds kPollInterval{3000};

// The game monitor's state: at most one monitor thread meant to run, sending "game-started"
// {"name", "pid"} and "game-stopped" (null) to `events`, which must outlive this object.
// Destroying it stops the monitor and waits for every monitor thread to end.
class GameMonitor {
public:
    explicit GameMonitor(bridge::EventSink& events);
    ~GameMonitor();
    GameMonitor(const GameMonitor&) = delete;
    GameMonitor& operator=(const GameMonitor&) = delete;

    // Starts a monitor thread watching for `games` (executable file names, any case) unless one
    // is running; a second start drops its list. Answers whether this call started one. The
    // monitor looks at once and then every `poll_interval`.
    bool start(const std::vector<std::string>& games, std::chrono::milliseconds poll_interval = kPollInterval);

    // Ends the running monitor, if any, without waiting for its thread: once this returns that
    // monitor sends nothing more, so a start that follows at once never runs beside it.
    void stop();

    // stop(), then waits until every monitor thread has ended.
    void stop_and_wait();

    struct StopToken;
    struct Threads;

private:
    bridge::EventSink& events_;
    // Shared with the monitor threads, which are detached: the last one to end may outlive this
    // object by the few instructions after it says so.
    std::shared_ptr<Threads> threads_;
};

}  // namespace korvane::services::game_monitor
