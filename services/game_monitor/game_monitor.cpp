// No OS code: the monitor threads and the one-monitor rule.
#include "services/game_monitor/game_monitor.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/system_reader.h"
#include "platform/thread_name.h"
#include "services/game_monitor/game_watch.h"

namespace korvane::services::game_monitor {
namespace {

// Each monitor has a stop token of its own, so that a stop followed at once by a start ends the
// old monitor even when it has not looked at a shared flag in between.
struct StopToken {
    std::mutex mutex;
    std::condition_variable stopped_changed;
    bool stopped = false;
};

// The process-wide record of monitors. Never destroyed: detached monitor threads may still use
// it while the process exits.
struct Monitors {
    std::mutex mutex;
    std::condition_variable thread_ended;
    std::shared_ptr<StopToken> running;  // the one monitor meant to run, if any
    int live_threads = 0;
};

Monitors& monitors() {
    static Monitors* const instance = new Monitors;
    return *instance;
}

void send(bridge::EventSink& events, const GameEvent& event) {
    // A transport that cannot deliver an event must not end the monitor.
    try {
        if (const auto* started = std::get_if<GameStarted>(&event)) {
            events.emit("game-started", Json{{"name", started->name}, {"pid", started->pid}});
        } else {
            events.emit("game-stopped", nullptr);
        }
    } catch (...) {
    }
}

void run_monitor(bridge::EventSink& events, GameWatch watch, std::shared_ptr<StopToken> token,
                 std::chrono::milliseconds poll_interval) {
    std::unique_lock lock(token->mutex);
    while (!token->stopped) {
        lock.unlock();
        // A table that cannot be read this time counts as no game running.
        auto processes = platform::list_processes();
        const auto event = watch.observe(processes ? *processes : std::vector<platform::RunningProcess>{});
        lock.lock();
        if (token->stopped) break;
        // Sent under the token's lock: a stop waits for it, and nothing is sent after a stop.
        if (event) send(events, *event);
        token->stopped_changed.wait_for(lock, poll_interval, [&] { return token->stopped; });
    }
}

void stop_running(Monitors& registry) {
    if (!registry.running) return;
    {
        std::lock_guard token_lock(registry.running->mutex);
        registry.running->stopped = true;
    }
    registry.running->stopped_changed.notify_all();
    registry.running.reset();
}

}  // namespace

bool start_monitor(bridge::EventSink& events, const std::vector<std::string>& games,
                   std::chrono::milliseconds poll_interval) {
    Monitors& registry = monitors();
    std::lock_guard lock(registry.mutex);
    if (registry.running) return false;
    auto token = std::make_shared<StopToken>();
    // Thrown when no thread can be made; the registry is left as it was, so a later start can
    // try again.
    std::thread([&events, watch = GameWatch(games), token, poll_interval, &registry]() mutable {
        platform::name_this_thread("korvane-games");
        run_monitor(events, std::move(watch), std::move(token), poll_interval);
        std::lock_guard ended_lock(registry.mutex);
        --registry.live_threads;
        registry.thread_ended.notify_all();
    }).detach();
    registry.running = std::move(token);
    ++registry.live_threads;
    return true;
}

void stop_monitor() {
    Monitors& registry = monitors();
    std::lock_guard lock(registry.mutex);
    stop_running(registry);
}

void stop_monitor_and_wait() {
    Monitors& registry = monitors();
    std::unique_lock lock(registry.mutex);
    stop_running(registry);
    registry.thread_ended.wait(lock, [&] { return registry.live_threads == 0; });
}

}  // namespace korvane::services::game_monitor
