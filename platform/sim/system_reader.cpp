// Simulated host only (Linux): processor, memory, host-name and uptime facts from /proc and /sys,
// with machine.json's overrides.
#include "platform/system_reader.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/sim/errno_error.h"
#include "platform/sim/sim_root.h"

namespace korvane::platform {
namespace {

// Gathers processor, memory, host-name and uptime facts from the Linux host afresh on each call,
// caching nothing. Values in machine.json replace the processor brand and the host name only; the
// other figures are the host's own. A fact that cannot be had comes back as zero or empty, except
// that the memory reader returns an error when its file or the total is missing.
std::string trim_spaces(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The value of the first "<name>\t: <value>" line of /proc/cpuinfo (the first processor's).
std::optional<std::string> cpuinfo_field(std::string_view name) {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        // The key is padded with tabs before the colon, so it is trimmed and then compared whole.
        // Splitting at the first colon keeps any later one in the value.
        if (colon == std::string::npos || trim_spaces(std::string_view(line).substr(0, colon)) != name) continue;
        return trim_spaces(std::string_view(line).substr(colon + 1));
    }
    return std::nullopt;
}

std::uint64_t current_mhz() {
    // scaling_cur_freq is in kHz; without cpufreq (virtual machines) cpuinfo still has a figure.
    std::uint64_t khz = 0;
    // A missing, unreadable or zero figure falls through to cpuinfo; 2400000 kHz gives 2400.
    if (std::ifstream("/sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq") >> khz && khz > 0) return khz / 1000;
    const auto mhz = cpuinfo_field("cpu MHz");
    if (!mhz) return 0;
    try {
        // std::stod throws on text that is no number, which ends as 0; "2399.998" is cut to 2399,
        // not rounded.
        const double value = std::stod(*mhz);
        return value > 0 ? static_cast<std::uint64_t>(value) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

ProcessorFacts read_processors() {
    ProcessorFacts facts;
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 on failure; that becomes 0, and the other facts are then left unset.
    facts.logical_count = online > 0 ? static_cast<std::uint32_t>(online) : 0;
    if (facts.logical_count == 0) return facts;
    if (auto brand = sim::machine_facts().cpu_brand) {
        facts.brand = std::move(brand);
    } else {
        facts.brand = cpuinfo_field("model name");
    }
    facts.current_mhz = current_mhz();
    return facts;
}

OsResult<MemoryStatus> read_memory_status() {
    std::ifstream in("/proc/meminfo");
    if (!in) return fail(sim::errno_error(errno, "/proc/meminfo"));
    std::optional<std::uint64_t> total_kib, available_kib;
    std::uint64_t free_kib = 0, buffers_kib = 0, cached_kib = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string name;
        std::uint64_t kib = 0;
        // The name keeps its colon and the trailing unit stays unread: "MemFree: 2048 kB" gives
        // "MemFree:" and 2048. Lines without a number in second place are skipped.
        if (!(fields >> name >> kib)) continue;
        if (name == "MemTotal:") total_kib = kib;
        if (name == "MemAvailable:") available_kib = kib;
        if (name == "MemFree:") free_kib = kib;
        if (name == "Buffers:") buffers_kib = kib;
        if (name == "Cached:") cached_kib = kib;
    }
    if (!total_kib) return fail(os_error(win32_error::kInvalidData));
    // Kernels before 3.14 have no MemAvailable; free plus caches is the old estimate.
    const std::uint64_t available = available_kib.value_or(free_kib + buffers_kib + cached_kib);
    // Available memory is capped at the total, so used memory worked out from the two cannot go
    // below zero. Both are turned from KiB into bytes.
    return MemoryStatus{*total_kib * 1024, std::min(available, *total_kib) * 1024};
}

std::optional<std::string> read_host_name() {
    if (auto name = sim::machine_facts().host_name) return name;
    // One byte is held back because gethostname may leave a truncated name without its NUL.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::nullopt;
    return std::string(name);
}

std::uint64_t milliseconds_since_boot() {
    timespec now{};
    // CLOCK_BOOTTIME also counts time spent suspended, which CLOCK_MONOTONIC leaves out on Linux.
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return 0;
    // 12 s and 345,678,901 ns give 12345; the part below a millisecond is dropped.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
}

}  // namespace korvane::platform
