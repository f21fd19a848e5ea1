// No OS code: facts about this process itself.
#pragma once

#include <cstdint>

namespace korvane::platform {

// GetCurrentProcessId.
std::uint32_t current_process_id();

}  // namespace korvane::platform
