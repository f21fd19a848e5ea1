// No OS code: the memory trim.
#include "services/maintenance/free_ram.h"

#include <limits>
#include <thread>

#include "platform/system_reader.h"
#include "platform/working_sets.h"
#include "services/inventory/system_info.h"

namespace korvane::services::maintenance {
namespace {

constexpr auto kSettlePause = std::chrono::milliseconds(350);

std::uint64_t used_bytes_now() {
    const auto memory = platform::read_memory_status();
    return memory ? memory->used_bytes() : 0;
}

}  // namespace

Json free_ram_result(std::uint64_t before_used_bytes, std::uint64_t after_used_bytes, std::uint64_t trimmed) {
    const double before = services::inventory::gibibytes(before_used_bytes);
    const double after = services::inventory::gibibytes(after_used_bytes);
    return Json{{"before_used_gb", before},
                {"after_used_gb", after},
                {"freed_gb", before - after > 0 ? before - after : 0.0},
                {"processes_trimmed", trimmed}};
}

Result<Json, std::string> free_system_ram() {
    const std::uint64_t before = used_bytes_now();
    // Natively: a script would compile its interop class (about a second of CPU just as a game
    // starts) and open every process with full access.
    const std::uint64_t trimmed = platform::empty_other_working_sets();
    std::this_thread::sleep_for(kSettlePause);
    const std::uint64_t after = used_bytes_now();
    return free_ram_result(before, after, trimmed);
}

}  // namespace korvane::services::maintenance
