// Simulated host only (Linux): local time through localtime_r and the process's TZ.
#include "platform/local_clock.h"

#include <ctime>

namespace korvane::platform {

TimeOfDay local_time_of_day() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) return {};
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace korvane::platform
