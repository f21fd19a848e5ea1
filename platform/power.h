// No OS code: the power status facts the core tests.
#pragma once

#include <cstdint>

namespace korvane::platform {

// SYSTEM_POWER_STATUS.BatteryFlag values with a meaning of their own.
namespace battery_flag {
inline constexpr std::uint8_t kNoSystemBattery = 128;
inline constexpr std::uint8_t kUnknownStatus = 255;
}  // namespace battery_flag

// The battery flag of GetSystemPowerStatus: 1 high, 2 low, 4 critical, 8 charging (combined),
// 128 no system battery, 255 unknown. A failed query reads as 255.
std::uint8_t read_battery_flag();

// A system battery is present when the flag says neither "none" nor "unknown".
inline bool has_system_battery(std::uint8_t flag) {
    return flag != battery_flag::kNoSystemBattery && flag != battery_flag::kUnknownStatus;
}

}  // namespace korvane::platform
