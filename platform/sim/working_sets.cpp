// Simulated host only: Linux has no working sets to empty; every other process counts.
#include "platform/working_sets.h"

#include <unistd.h>

#include "platform/system_reader.h"

namespace korvane::platform {

std::uint64_t empty_other_working_sets() {
    const auto ids = list_process_ids();
    if (!ids) return 0;
    const auto self = static_cast<std::uint32_t>(::getpid());
    std::uint64_t count = 0;
    for (const std::uint32_t pid : *ids) count += pid != self && pid != 0 && pid != 4 ? 1 : 0;
    return count;
}

}  // namespace korvane::platform
