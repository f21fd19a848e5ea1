// No OS code: the live statistics.
#include "services/live_stats/live_stats.h"

#include <charconv>
#include <cmath>

#include "services/inventory/system_info.h"

namespace korvane::services::live_stats {

// Goes through text because a direct cast to double keeps the float's binary error: 0.1f would
// become 0.10000000149011612, while the text "0.1" parses to the double 0.1.
Json single_precision_json(float value) {
    if (!std::isfinite(value)) return Json(nullptr);
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double widened = 0;
    // to_chars writes no terminating null, so its end pointer bounds the parse.
    std::from_chars(text, written.ptr, widened);
    return Json(widened);
}

Json live_stats(LiveState& state) {
    {
        // The samplers' destructor clears this pointer under the same mutex, so they cannot go
        // away during asked(). The block releases the lock before the reader's is taken.
        std::lock_guard demand_lock(state.demand.mutex);
        if (state.demand.samplers != nullptr) state.demand.samplers->asked();
    }
    // Held until return, so a concurrent call cannot refresh the reader between this call's
    // refresh and its reads.
    std::lock_guard reader_lock(state.system.mutex);
    platform::SystemReader& reader = state.system.reader;
    reader.refresh_memory();
    reader.refresh_processes();
    std::lock_guard cpu_lock(state.cpu->mutex);
    const float cpu = state.cpu->percent;
    std::lock_guard gpu_lock(state.gpu->mutex);
    const float gpu = state.gpu->percent;
    const platform::MemoryStatus memory = reader.memory();
    const std::uint64_t process_count = reader.process_count();
    const std::uint64_t uptime_secs = platform::milliseconds_since_boot() / 1000;

    return Json{{"cpu_usage", single_precision_json(cpu)},
                {"memory_used_gb", services::inventory::gibibytes(memory.used_bytes())},
                {"memory_total_gb", services::inventory::gibibytes(memory.total_bytes)},
                {"process_count", process_count},
                {"gpu_usage", single_precision_json(gpu)},
                {"uptime_secs", uptime_secs}};
}

}  // namespace korvane::services::live_stats
