// No OS code: one inventory of the machine, for the dashboard and the optimiser's rules.
#pragma once

#include "core/bridge/json.h"

namespace korvane::services::inventory {

// 2^30 bytes: "GB" throughout the inventory.
double gibibytes(std::uint64_t bytes);

// {"os_name", "os_version", "kernel_version", "cpu_brand", "cpu_cores", "cpu_frequency_mhz",
//  "total_memory_gb", "used_memory_gb", "gpu_name", "motherboard", "host_name", "uptime_secs",
//  "disks": [{"name", "mount", "total_gb", "free_gb"}], "battery_present", "medal_installed"}.
// Never fails: each fact that cannot be read has its own fallback. Starts no process.
Json system_info();

}  // namespace korvane::services::inventory
