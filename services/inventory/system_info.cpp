// No OS code: the machine inventory, assembled in its documented key order.
#include "services/inventory/system_info.h"

#include "platform/power.h"
#include "platform/system_reader.h"
#include "services/inventory/hardware_names.h"
#include "services/inventory/medal_detection.h"

namespace korvane::services::inventory {
namespace {

constexpr const char* kUnknownFact = "Unknown";

// Free and total space go through the same gibibytes() as the memory figures, so the page can
// compare them directly.
Json disks_json(const std::vector<platform::Volume>& volumes) {
    // Created as an array up front, so a machine with no volumes reports an empty list.
    Json disks = Json::array();
    for (const platform::Volume& volume : volumes) {
        disks.push_back(Json{{"name", volume.label},
                             {"mount", volume.mount},
                             {"total_gb", gibibytes(volume.total_bytes)},
                             {"free_gb", gibibytes(volume.free_bytes)}});
    }
    return disks;
}

}  // namespace

// Both operands become double before the division, so fractions survive: 1,610,612,736 bytes gives
// 1.5, where integer division would give 1.
double gibibytes(std::uint64_t bytes) { return static_cast<double>(bytes) / static_cast<double>(1ull << 30); }

Json system_info() {
    // A snapshot of its own: the reader in the shared state belongs to the live statistics.
    const platform::OsVersionFacts os = platform::read_os_version();
    const platform::ProcessorFacts processors = platform::read_processors();
    const auto memory_read = platform::read_memory_status();
    // A failed read leaves a value-initialised status, and both memory figures below are then
    // computed from it.
    const platform::MemoryStatus memory = memory_read ? *memory_read : platform::MemoryStatus{};
    const std::optional<std::string> host_name = platform::read_host_name();
    // Integer division drops the part second: 59,999 ms gives 59.
    const std::uint64_t uptime_secs = platform::milliseconds_since_boot() / 1000;

    // Both readers already answer "Unknown" when they find no usable name, so neither result is
    // checked again here.
    std::string gpu_name = read_gpu_name();
    std::string motherboard = read_motherboard();

    // A logical count of 0 overrides the other processor facts: brand becomes "Unknown" and
    // frequency 0, even if the reader filled them in. Text facts fall back to "Unknown" one by
    // one, so one missing fact leaves the others intact.
    return Json{{"os_name", os.name.empty() ? kUnknownFact : os.name},
                {"os_version", os.version.value_or(kUnknownFact)},
                {"kernel_version", os.build.value_or(kUnknownFact)},
                {"cpu_brand", processors.logical_count > 0 ? processors.brand.value_or(kUnknownFact) : kUnknownFact},
                {"cpu_cores", static_cast<std::uint64_t>(processors.logical_count)},
                {"cpu_frequency_mhz", processors.logical_count > 0 ? processors.current_mhz : 0},
                {"total_memory_gb", gibibytes(memory.total_bytes)},
                {"used_memory_gb", gibibytes(memory.used_bytes())},
                {"gpu_name", std::move(gpu_name)},
                {"motherboard", std::move(motherboard)},
                {"host_name", host_name.value_or(kUnknownFact)},
                {"uptime_secs", uptime_secs},
                {"disks", disks_json(platform::read_volumes())},
                {"battery_present", platform::has_system_battery(platform::read_battery_flag())},
                {"medal_installed", medal_installed()}};
}

}  // namespace korvane::services::inventory
