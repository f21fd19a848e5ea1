// No OS code: the monitor threads and the one-monitor rule.
#include "services/game_monitor/game_monitor.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/system_reader.h"
#include "platform/thread_name.h"
#include "services/game_monitor/game_watch.h"

namespace korvane::services::game_monitor {

// Each monitor has a stop token of its own, so that a stop followed at once by a start ends the
// old monitor even when it has not looked at a shared flag in between.
struct GameMonitor::StopToken {
    std::mutex mutex;
    std::condition_variable stopped_changed;
    bool stopped = false;
};

struct GameMonitor::Threads {
    std::mutex mutex;
    std::condition_variable thread_ended;
    std::shared_ptr<StopToken> running;  // the one monitor meant to run, if any
    int live = 0;

    void stop_running() {  // with `mutex` held
        if (!running) return;
        {
            std::lock_guard token_lock(running->mutex);
            running->stopped = true;
        }
        running->stopped_changed.notify_all();
        running.reset();
    }
};

namespace {

void send_game_event(bridge::EventSink& events, const GameEvent& event) {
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

void run_game_monitor(bridge::EventSink& events, GameWatch watch, GameMonitor::StopToken& token,
                      std::chrono::milliseconds poll_interval) {
    std::unique_lock lock(token.mutex);
    while (!token.stopped) {
        lock.unlock();
        // A table that cannot be read this time counts as no game running.
        auto processes = platform::list_processes();
        const auto event = watch.observe(processes ? *processes : std::vector<platform::RunningProcess>{});
        lock.lock();
        if (token.stopped) break;
        // Sent under the token's lock: a stop waits for it, and nothing is sent after a stop.
        if (event) send_game_event(events, *event);
        token.stopped_changed.wait_for(lock, poll_interval, [&] { return token.stopped; });
    }
}

}  // namespace

GameMonitor::GameMonitor(bridge::EventSink& events) : events_(events), threads_(std::make_shared<Threads>()) {}

// The events' sink is used only before a thread counts itself out, so it may go once this returns.
GameMonitor::~GameMonitor() { stop_and_wait(); }

bool GameMonitor::start(const std::vector<std::string>& games, std::chrono::milliseconds poll_interval) {
    std::lock_guard lock(threads_->mutex);
    if (threads_->running) return false;
    auto token = std::make_shared<StopToken>();
    // Thrown when no thread can be made; the state is left as it was, so a later start can try
    // again.
    std::thread([&events = events_, threads = threads_, watch = GameWatch(games), token, poll_interval]() mutable {
        platform::name_this_thread("korvane-games");
        run_game_monitor(events, std::move(watch), *token, poll_interval);
        std::lock_guard ended_lock(threads->mutex);
        --threads->live;
        threads->thread_ended.notify_all();
    }).detach();
    threads_->running = std::move(token);
    ++threads_->live;
    return true;
}

void GameMonitor::stop() {
    std::lock_guard lock(threads_->mutex);
    threads_->stop_running();
}

void GameMonitor::stop_and_wait() {
    std::unique_lock lock(threads_->mutex);
    threads_->stop_running();
    threads_->thread_ended.wait(lock, [&] { return threads_->live == 0; });
}

}  // namespace korvane::services::game_monitor
