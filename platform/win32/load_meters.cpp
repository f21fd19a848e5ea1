// Windows only: CPU load from GetSystemTimes deltas, GPU load from the PDH GPU engine counters.
#include "platform/load_meters.h"

#include <windows.h>
#include <pdh.h>
#include <pdhmsg.h>
#include "platform/win32/system_library.h"
#include "platform/win32/unique.h"

#include <utility>
#include <vector>

namespace korvane::platform {

// PDH is not a KnownDLL: loaded from the system directory on first use (system_library.h).
namespace sys {
template <class F>
using Fn = win32::SystemFunction<F>;
constexpr const wchar_t* kPdh = L"pdh.dll";
constexpr auto kMissing = static_cast<PDH_STATUS>(ERROR_MOD_NOT_FOUND);
inline const Fn<decltype(::PdhOpenQueryW)> PdhOpenQueryW{kPdh, "PdhOpenQueryW", kMissing};
inline const Fn<decltype(::PdhCloseQuery)> PdhCloseQuery{kPdh, "PdhCloseQuery", kMissing};
inline const Fn<decltype(::PdhAddEnglishCounterW)> PdhAddEnglishCounterW{kPdh, "PdhAddEnglishCounterW", kMissing};
inline const Fn<decltype(::PdhCollectQueryData)> PdhCollectQueryData{kPdh, "PdhCollectQueryData", kMissing};
inline const Fn<decltype(::PdhGetFormattedCounterArrayW)> PdhGetFormattedCounterArrayW{kPdh, "PdhGetFormattedCounterArrayW", kMissing};
}  // namespace sys
namespace {

bool close_pdh_query(PDH_HQUERY query) { return sys::PdhCloseQuery(query) == ERROR_SUCCESS; }

std::uint64_t ticks(const FILETIME& time) {
    return static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

struct CpuTimes {
    std::uint64_t idle = 0;
    std::uint64_t total = 0;  // kernel time includes idle time
};

std::optional<CpuTimes> read_cpu_times() {
    FILETIME idle{}, kernel{}, user{};
    if (!GetSystemTimes(&idle, &kernel, &user)) return std::nullopt;
    return CpuTimes{ticks(idle), ticks(kernel) + ticks(user)};
}

// Every 3D engine of every adapter and process; the instances change as programs come and go,
// which the wildcard follows on each collection.
constexpr const wchar_t* kGpu3dCounter = L"\\GPU Engine(*engtype_3D)\\Utilization Percentage";
// Without GPU engine counters (older drivers), try again only now and then: adding a counter
// loads the performance providers, which is not free.
constexpr int kSamplesBetweenRetries = 60;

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

struct GpuLoadMeter::State {
    win32::Unique<PDH_HQUERY, close_pdh_query> query;
    PDH_HCOUNTER counter = nullptr;
    bool has_baseline = false;  // a rate needs two collections
    int samples_until_retry = 0;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { close(); }

    void close() {
        query.reset();
        counter = nullptr;
        has_baseline = false;
    }

    bool open() {
        if (sys::PdhOpenQueryW(nullptr, 0, query.put()) != ERROR_SUCCESS) {
            query.release();  // nothing was opened
            return false;
        }
        if (sys::PdhAddEnglishCounterW(query.get(), kGpu3dCounter, 0, &counter) != ERROR_SUCCESS) {
            close();
            return false;
        }
        return true;
    }

    std::optional<double> sum_of_instances() const {
        DWORD bytes = 0, count = 0;
        if (sys::PdhGetFormattedCounterArrayW(counter, PDH_FMT_DOUBLE, &bytes, &count, nullptr) != static_cast<PDH_STATUS>(PDH_MORE_DATA)) {
            return std::nullopt;  // also when no instance exists: no GPU work to report
        }
        std::vector<std::byte> buffer(bytes);
        auto* items = reinterpret_cast<PDH_FMT_COUNTERVALUE_ITEM_W*>(buffer.data());
        if (sys::PdhGetFormattedCounterArrayW(counter, PDH_FMT_DOUBLE, &bytes, &count, items) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        double sum = 0;
        for (DWORD i = 0; i < count; ++i) {
            const auto status = items[i].FmtValue.CStatus;
            if (status == PDH_CSTATUS_VALID_DATA || status == PDH_CSTATUS_NEW_DATA) sum += items[i].FmtValue.doubleValue;
        }
        return sum;
    }
};

GpuLoadMeter::GpuLoadMeter() : state_(std::make_unique<State>()) {}
GpuLoadMeter::~GpuLoadMeter() = default;

std::optional<double> GpuLoadMeter::sample() {
    State& state = *state_;
    if (!state.query) {
        if (state.samples_until_retry > 0) {
            --state.samples_until_retry;
            return std::nullopt;
        }
        if (!state.open()) {
            state.samples_until_retry = kSamplesBetweenRetries;
            return std::nullopt;
        }
    }
    if (sys::PdhCollectQueryData(state.query.get()) != ERROR_SUCCESS) return std::nullopt;
    if (!std::exchange(state.has_baseline, true)) return std::nullopt;
    return state.sum_of_instances();
}

}  // namespace korvane::platform
