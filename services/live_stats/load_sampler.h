// No OS code: the two background threads that keep the CPU and GPU load cells current while
// someone asks for the figures.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "services/live_stats/live_state.h"

namespace korvane::services::live_stats {

// A sample as stored: clamped to 0..100; no figure, or one that is not a number, is 0.
float load_percent(std::optional<double> sample);

// Once started, stores one sample of `measure` into `cell` every `interval`, the first at once,
// for as long as `keep_going` (asked before each sample) says so, or until destroyed; then puts
// the cell back to 0 and ends its thread. A later start begins again with a new `measure`, made
// on the sampler's thread and called only there.
class LoadSampler {
public:
    using Measure = std::function<std::optional<double>()>;
    using MakeMeasure = std::function<Measure()>;
    using KeepGoing = std::function<bool()>;

    LoadSampler(std::shared_ptr<LoadCell> cell, MakeMeasure make_measure,
                std::chrono::milliseconds interval = std::chrono::seconds(1));
    ~LoadSampler();
    LoadSampler(const LoadSampler&) = delete;
    LoadSampler& operator=(const LoadSampler&) = delete;

    // Starts the thread unless it runs. `keep_going` is called on the sampler's thread, under
    // this sampler's lock: a start that comes while the thread decides to end either keeps it
    // going or starts a new one, never neither.
    void start(KeepGoing keep_going);
    bool running();

private:
    void run(std::stop_token stop, KeepGoing keep_going);

    const std::shared_ptr<LoadCell> cell_;
    const MakeMeasure make_measure_;
    const std::chrono::milliseconds interval_;
    std::mutex mutex_;  // taken before the cell's
    bool running_ = false;
    std::condition_variable_any pause_;
    std::jthread thread_;
};

// The CPU and GPU samplers of the shared state, measuring natively (no process per sample). They
// start on the first get_live_stats call and end once `idle_limit` has passed without one.
class LoadSamplers final : public LoadDemand {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    struct Options {
        Clock clock = [] { return std::chrono::steady_clock::now(); };
        std::chrono::milliseconds idle_limit = std::chrono::seconds(10);
        std::chrono::milliseconds interval = std::chrono::seconds(1);
        LoadSampler::MakeMeasure cpu;  // the native meters when empty
        LoadSampler::MakeMeasure gpu;
    };

    explicit LoadSamplers(LiveState& state);
    LoadSamplers(LiveState& state, Options options);
    ~LoadSamplers();
    LoadSamplers(const LoadSamplers&) = delete;
    LoadSamplers& operator=(const LoadSamplers&) = delete;

    void asked() override;
    // Whether either sampler's thread is running.
    bool sampling();

private:
    bool wanted() const;

    LiveState& state_;
    const Clock clock_;
    const std::chrono::steady_clock::duration idle_limit_;
    std::atomic<std::chrono::steady_clock::rep> last_asked_{0};
    LoadSampler cpu_;
    LoadSampler gpu_;
};

}  // namespace korvane::services::live_stats
