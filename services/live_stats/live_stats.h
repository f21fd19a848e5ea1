// No OS code: the machine's current load, cheap enough to poll once a second.
#pragma once

#include "core/bridge/json.h"
#include "services/live_stats/live_state.h"

namespace korvane::services::live_stats {

// {"cpu_usage", "memory_used_gb", "memory_total_gb", "process_count", "gpu_usage", "uptime_secs"}:
// the two loads from the samplers' cells, memory and processes freshly read into the shared
// reader. Tells the samplers first that the figures are wanted (which starts them if they are
// not running: the first answers after a start are 0). Then takes the reader's lock, the CPU
// cell's and the GPU cell's.
Json live_stats(LiveState& state);

// A single-precision figure as JSON writes it: the shortest decimal that reads back as the same
// float (12.3f is 12.3, not 12.300000190734863); not finite gives null.
Json single_precision_json(float value);

}  // namespace korvane::services::live_stats
