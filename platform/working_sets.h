// No OS code: emptying the working sets of other processes (Game Boost's memory trim).
#pragma once

#include <cstdint>

namespace korvane::platform {

// Empties the working set of every process but this one, the idle process (0) and System (4),
// and answers how many were emptied. Each is opened with only the rights the call needs
// (PROCESS_SET_QUOTA | PROCESS_QUERY_LIMITED_INFORMATION), never with full access, which
// anti-cheat drivers watch for; processes that refuse are passed over. The simulated host has
// nothing to trim and counts the processes it would have asked.
std::uint64_t empty_other_working_sets();

}  // namespace korvane::platform
