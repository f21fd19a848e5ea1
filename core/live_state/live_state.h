// No OS code: the core's one shared state, built once at start-up and handed to commands.
#pragma once

#include <memory>
#include <mutex>

#include "platform/system_reader.h"

namespace korvane::app {

// The latest load of one processor kind in percent (0..100). Written only by its sampler thread,
// which holds the second reference.
struct LoadCell {
    std::mutex mutex;
    float percent = 0.0f;
};

// The reader whose memory figures and process list the live statistics refresh on each call.
struct ReaderCell {
    std::mutex mutex;
    platform::SystemReader reader;
};

// Locks are always taken in the order: system reader, CPU cell, GPU cell.
struct LiveState {
    std::shared_ptr<LoadCell> cpu = std::make_shared<LoadCell>();
    std::shared_ptr<LoadCell> gpu = std::make_shared<LoadCell>();
    ReaderCell system;
};

}  // namespace korvane::app
