// Simulated host only: this process's id from Linux.
#include "platform/current_process.h"

#include <unistd.h>

namespace korvane::platform {

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace korvane::platform
