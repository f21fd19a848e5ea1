// No OS code: trimming the working sets of other processes (Game Boost's memory trim).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bridge/json.h"

namespace korvane::services::maintenance {

// {"before_used_gb", "after_used_gb", "freed_gb", "processes_trimmed"}; freed is never negative.
Json free_ram_result(std::uint64_t before_used_bytes, std::uint64_t after_used_bytes, std::uint64_t trimmed);

// Measures memory in use, empties the working sets of the other processes, waits 350 ms for the
// system's figures to settle and measures again. Does not fail: processes that cannot be trimmed
// are passed over.
Result<Json, std::string> free_system_ram();

}  // namespace korvane::services::maintenance
