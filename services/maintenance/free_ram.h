// No OS code: trimming the working sets of other processes (Game Boost's memory trim).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bridge/json.h"

namespace korvane::maintenance {

// The script's count: trimmed, then one optional "+" and digits only; anything else is 0.
std::uint64_t parse_trimmed_count(std::string_view output);

// {"before_used_gb", "after_used_gb", "freed_gb", "processes_trimmed"}; freed is never negative.
Json free_ram_result(std::uint64_t before_used_bytes, std::uint64_t after_used_bytes, std::uint64_t trimmed);

// Measures memory in use, runs the trim script, waits 350 ms for the system's figures to settle
// and measures again. Fails with the runner's text.
Result<Json, std::string> free_system_ram();

}  // namespace korvane::maintenance
