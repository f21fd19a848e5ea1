// Simulated host only (Linux): the battery flag from machine.json, else /sys/class/power_supply.
#include "platform/power.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sim/sim_root.h"
#include "platform/sim/sys_file.h"

namespace korvane::platform {
namespace {

using sim::first_line;

// The flag Windows would report for this battery: a charge band, plus 8 while charging.
std::uint8_t flag_of_battery(const std::filesystem::path& supply) {
    std::uint8_t flag = 0;
    int capacity = -1;
    std::ifstream(supply / "capacity") >> capacity;
    if (capacity > 66) flag = 1;
    if (capacity >= 0 && capacity < 33) flag = 2;
    if (capacity >= 0 && capacity < 5) flag = 4;
    if (first_line(supply / "status") == "Charging") flag |= 8;
    return flag;
}

std::uint8_t flag_from_linux() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/power_supply", ec)) {
        // Batteries of mice and headsets say scope "Device"; only the system's own counts.
        if (first_line(entry.path() / "type") != "Battery" || first_line(entry.path() / "scope") == "Device") continue;
        return flag_of_battery(entry.path());
    }
    return battery_flag::kNoSystemBattery;
}

}  // namespace

std::uint8_t read_battery_flag() {
    const auto configured = sim::machine_facts().battery_flag;
    if (configured && *configured >= 0 && *configured <= 255) return static_cast<std::uint8_t>(*configured);
    return flag_from_linux();
}

}  // namespace korvane::platform
