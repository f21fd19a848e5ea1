// No OS code: the load samplers.
#include "services/live_stats/load_sampler.h"

#include <algorithm>
#include <cmath>

#include "platform/load_meters.h"
#include "platform/thread_name.h"

namespace korvane::services::live_stats {

float load_percent(std::optional<double> sample) {
    if (!sample || std::isnan(*sample)) return 0.0f;
    return static_cast<float>(std::clamp(*sample, 0.0, 100.0));
}

LoadSampler::LoadSampler(std::shared_ptr<LoadCell> cell, MakeMeasure make_measure,
                         std::chrono::milliseconds interval)
    : cell_(std::move(cell)), make_measure_(std::move(make_measure)), interval_(interval) {}

LoadSampler::~LoadSampler() {
    std::jthread ending;
    {
        std::lock_guard lock(mutex_);
        ending = std::move(thread_);
    }
    // Outside the lock: the thread takes it once more on its way out. The stop request wakes
    // its pause at once.
}

void LoadSampler::start(KeepGoing keep_going) {
    std::lock_guard lock(mutex_);
    if (running_) return;
    // A thread that ended by itself has left the lock for good: joining it is immediate.
    if (thread_.joinable()) thread_.join();
    running_ = true;
    thread_ = std::jthread([this, keep_going = std::move(keep_going)](std::stop_token stop) { run(stop, keep_going); });
}

bool LoadSampler::running() {
    std::lock_guard lock(mutex_);
    return running_;
}

void LoadSampler::run(std::stop_token stop, KeepGoing keep_going) {
    platform::name_this_thread("korvane-sampler");
    const Measure measure = make_measure_();
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stop.stop_requested() || !keep_going()) {
                // Nobody looks: a figure kept from before would be stale by the next look.
                std::lock_guard cell_lock(cell_->mutex);
                cell_->percent = 0.0f;
                running_ = false;
                return;
            }
        }
        const float percent = load_percent(measure());
        {
            std::lock_guard lock(cell_->mutex);
            cell_->percent = percent;
            ++cell_->samples;
        }
        std::unique_lock lock(mutex_);
        pause_.wait_for(lock, stop, interval_, [] { return false; });
    }
}

namespace {

// The meters hold OS state (a PDH query); shared so that the std::function can be copied.
template <class Meter>
LoadSampler::MakeMeasure native_meter() {
    return [] {
        return [meter = std::make_shared<Meter>()] { return meter->sample(); };
    };
}

}  // namespace

LoadSamplers::LoadSamplers(LiveState& state) : LoadSamplers(state, Options{}) {}

LoadSamplers::LoadSamplers(LiveState& state, Options options)
    : state_(state),
      clock_(std::move(options.clock)),
      idle_limit_(options.idle_limit),
      cpu_(state.cpu, options.cpu ? std::move(options.cpu) : native_meter<platform::CpuLoadMeter>(), options.interval),
      gpu_(state.gpu, options.gpu ? std::move(options.gpu) : native_meter<platform::GpuLoadMeter>(), options.interval) {
    std::lock_guard lock(state_.demand.mutex);
    state_.demand.samplers = this;
}

LoadSamplers::~LoadSamplers() {
    std::lock_guard lock(state_.demand.mutex);
    state_.demand.samplers = nullptr;
}

void LoadSamplers::asked() {
    // Noted before the samplers are started, so that one deciding to end sees this call.
    last_asked_.store(clock_().time_since_epoch().count());
    cpu_.start([this] { return wanted(); });
    gpu_.start([this] { return wanted(); });
}

bool LoadSamplers::sampling() { return cpu_.running() || gpu_.running(); }

bool LoadSamplers::wanted() const {
    const std::chrono::steady_clock::time_point asked{std::chrono::steady_clock::duration(last_asked_.load())};
    return clock_() - asked < idle_limit_;
}

}  // namespace korvane::services::live_stats
