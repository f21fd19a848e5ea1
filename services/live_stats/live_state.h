// No OS code: the live statistics' state, built once at start-up (CoreServices) and handed to
// get_live_stats through the bridge's context.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/system_reader.h"

namespace korvane::services::live_stats {

// The latest load of one processor kind in percent (0..100). Written only by its sampler thread,
// which holds the second reference; 0 while no sampler runs.
struct LoadCell {
    std::mutex mutex;
    float percent = 0.0f;
    std::uint64_t samples = 0;  // taken since start-up, for the benchmarks and tests
};

// Told of every get_live_stats call: the load samplers run only while someone asks for the
// figures, so an idle Korvane measures nothing.
class LoadDemand {
public:
    virtual void asked() = 0;

protected:
    ~LoadDemand() = default;
};

struct DemandCell {
    std::mutex mutex;
    LoadDemand* samplers = nullptr;  // set while the samplers exist
};

// The reader whose memory figures and process list the live statistics refresh on each call.
struct ReaderCell {
    std::mutex mutex;
    platform::SystemReader reader;
};

// Locks are always taken in the order: system reader, CPU cell, GPU cell. The demand cell is
// taken alone, before any of them.
struct LiveState {
    std::shared_ptr<LoadCell> cpu = std::make_shared<LoadCell>();
    std::shared_ptr<LoadCell> gpu = std::make_shared<LoadCell>();
    ReaderCell system;
    DemandCell demand;
};

}  // namespace korvane::services::live_stats
