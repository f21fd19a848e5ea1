// No OS code: the load samplers.
#include "services/live_stats/load_sampler.h"

#include <algorithm>
#include <cmath>

#include "platform/load_meters.h"
#include "platform/thread_name.h"

namespace korvane::live_stats {

float load_percent(std::optional<double> sample) {
    if (!sample || std::isnan(*sample)) return 0.0f;
    return static_cast<float>(std::clamp(*sample, 0.0, 100.0));
}

LoadSampler::LoadSampler(std::shared_ptr<app::LoadCell> cell, MakeMeasure make_measure,
                         std::chrono::milliseconds interval)
    : thread_([this, cell = std::move(cell), make_measure = std::move(make_measure), interval](std::stop_token stop) {
          run(stop, cell, make_measure, interval);
      }) {}

void LoadSampler::run(std::stop_token stop, std::shared_ptr<app::LoadCell> cell, MakeMeasure make_measure,
                      std::chrono::milliseconds interval) {
    platform::name_this_thread("korvane-sampler");
    const Measure measure = make_measure();
    while (!stop.stop_requested()) {
        const float percent = load_percent(measure());
        {
            std::lock_guard lock(cell->mutex);
            cell->percent = percent;
        }
        std::unique_lock lock(pause_mutex_);
        pause_.wait_for(lock, stop, interval, [] { return false; });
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

LoadSamplers::LoadSamplers(app::LiveState& state)
    : cpu_(state.cpu, native_meter<platform::CpuLoadMeter>()), gpu_(state.gpu, native_meter<platform::GpuLoadMeter>()) {}

}  // namespace korvane::live_stats
