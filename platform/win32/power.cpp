// Windows only: the power status's battery flag.
#include "platform/power.h"

#include <windows.h>

namespace korvane::platform {

std::uint8_t read_battery_flag() {
    // Pre-filled with the "unknown" values, so that a failed call reads as unknown. The zeroing
    // covers SystemStatusFlag (named Reserved1 in older headers).
    SYSTEM_POWER_STATUS status{};
    status.ACLineStatus = 255;
    status.BatteryFlag = battery_flag::kUnknownStatus;
    status.BatteryLifePercent = 255;
    status.BatteryLifeTime = 0xFFFFFFFF;
    status.BatteryFullLifeTime = 0xFFFFFFFF;
    GetSystemPowerStatus(&status);
    return status.BatteryFlag;
}

}  // namespace korvane::platform
