// No OS code: the memory trim.
#include "services/maintenance/free_ram.h"

#include <limits>
#include <thread>

#include "core/powershell/output_text.h"
#include "core/powershell/runner.h"
#include "core/text/decimal.h"
#include "platform/system_reader.h"
#include "services/inventory/system_info.h"
#include "services/maintenance/scripts.h"

namespace korvane::maintenance {
namespace {

constexpr std::uint64_t kScriptTimeoutSecs = 180;
constexpr auto kSettlePause = std::chrono::milliseconds(350);

std::uint64_t used_bytes_now() {
    const auto memory = platform::read_memory_status();
    return memory ? memory->used_bytes() : 0;
}

}  // namespace

std::uint64_t parse_trimmed_count(std::string_view output) {
    const std::string_view trimmed = powershell::trim_white_space(output);
    return text::parse_unsigned_decimal(trimmed, std::numeric_limits<std::uint64_t>::max()).value_or(0);
}

Json free_ram_result(std::uint64_t before_used_bytes, std::uint64_t after_used_bytes, std::uint64_t trimmed) {
    const double before = inventory::gibibytes(before_used_bytes);
    const double after = inventory::gibibytes(after_used_bytes);
    return Json{{"before_used_gb", before},
                {"after_used_gb", after},
                {"freed_gb", before - after > 0 ? before - after : 0.0},
                {"processes_trimmed", trimmed}};
}

Result<Json, std::string> free_system_ram() {
    const std::uint64_t before = used_bytes_now();
    auto output = powershell::run_script(kFreeRamScript, "free_ram", kScriptTimeoutSecs);
    if (!output) return fail(std::move(output).error());
    std::this_thread::sleep_for(kSettlePause);
    const std::uint64_t after = used_bytes_now();
    return free_ram_result(before, after, parse_trimmed_count(*output));
}

}  // namespace korvane::maintenance
