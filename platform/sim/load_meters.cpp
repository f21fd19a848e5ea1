// Simulated host only (Linux): CPU load from /proc/stat, GPU load from the drivers that expose
// a busy figure (amdgpu's gpu_busy_percent); other GPUs have none.
#include "platform/load_meters.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace korvane::platform {
namespace {

struct CpuTimes {
    std::uint64_t idle = 0;
    std::uint64_t total = 0;
};

// The first line of /proc/stat: "cpu user nice system idle iowait irq softirq steal ...".
// Guest time is already part of user time, so the first eight fields are the whole.
std::optional<CpuTimes> read_cpu_times() {
    std::ifstream in("/proc/stat");
    std::string line;
    if (!std::getline(in, line) || !line.starts_with("cpu ")) return std::nullopt;
    std::istringstream fields(line.substr(4));
    std::uint64_t values[8] = {};
    for (std::uint64_t& value : values) {
        if (!(fields >> value)) return std::nullopt;
    }
    CpuTimes times;
    times.idle = values[3] + values[4];
    for (const std::uint64_t value : values) times.total += value;
    return times;
}

// "card0", not a connector such as "card0-HDMI-A-1".
bool is_card_name(std::string_view name) {
    return name.starts_with("card") && name.size() > 4 &&
           name.find_first_not_of("0123456789", 4) == std::string_view::npos;
}

}  // namespace

struct CpuLoadMeter::State {
    std::optional<CpuTimes> previous;
};

CpuLoadMeter::CpuLoadMeter() : state_(std::make_unique<State>()) {}
CpuLoadMeter::~CpuLoadMeter() = default;

std::optional<double> CpuLoadMeter::sample() {
    const auto now = read_cpu_times();
    const auto previous = std::exchange(state_->previous, now);
    if (!now || !previous || now->total <= previous->total || now->idle < previous->idle) return std::nullopt;
    const double total = static_cast<double>(now->total - previous->total);
    const double idle = static_cast<double>(now->idle - previous->idle);
    return 100.0 * (total - idle) / total;
}

struct GpuLoadMeter::State {};

GpuLoadMeter::GpuLoadMeter() : state_(std::make_unique<State>()) {}
GpuLoadMeter::~GpuLoadMeter() = default;

std::optional<double> GpuLoadMeter::sample() {
    std::optional<double> sum;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/drm", ec)) {
        if (!is_card_name(entry.path().filename().string())) continue;
        double busy = 0;
        if (std::ifstream(entry.path() / "device/gpu_busy_percent") >> busy) sum = sum.value_or(0) + busy;
    }
    return sum;
}

}  // namespace korvane::platform
