// No OS code: the two background threads that keep the CPU and GPU load cells current.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "core/live_state/live_state.h"

namespace korvane::live_stats {

// A sample as stored: clamped to 0..100; no figure, or one that is not a number, is 0.
float load_percent(std::optional<double> sample);

// Stores one sample of `measure` into `cell` every `interval`, the first at once, until
// destroyed. `measure` is made on the sampler's thread and called only there.
class LoadSampler {
public:
    using Measure = std::function<std::optional<double>()>;
    using MakeMeasure = std::function<Measure()>;

    LoadSampler(std::shared_ptr<app::LoadCell> cell, MakeMeasure make_measure,
                std::chrono::milliseconds interval = std::chrono::seconds(1));
    LoadSampler(const LoadSampler&) = delete;
    LoadSampler& operator=(const LoadSampler&) = delete;

private:
    void run(std::stop_token stop, std::shared_ptr<app::LoadCell> cell, MakeMeasure make_measure,
             std::chrono::milliseconds interval);

    std::mutex pause_mutex_;
    std::condition_variable_any pause_;
    // Destroyed first: its stop request wakes the pause at once, then it is joined.
    std::jthread thread_;
};

// The CPU and GPU samplers of the shared state, measuring natively (no process per sample).
class LoadSamplers {
public:
    explicit LoadSamplers(app::LiveState& state);

private:
    LoadSampler cpu_;
    LoadSampler gpu_;
};

}  // namespace korvane::live_stats
