// No OS code: processor and graphics load, measured natively between two readings so that no
// process needs starting for a figure.
#pragma once

#include <memory>
#include <optional>

namespace korvane::platform {

// CPU load in percent over the time since the previous sample (GetSystemTimes; /proc/stat).
// The first sample only sets the baseline and answers nullopt.
class CpuLoadMeter {
public:
    CpuLoadMeter();
    ~CpuLoadMeter();
    CpuLoadMeter(const CpuLoadMeter&) = delete;
    CpuLoadMeter& operator=(const CpuLoadMeter&) = delete;

    std::optional<double> sample();

    struct State;

private:
    std::unique_ptr<State> state_;
};

// The summed utilisation of every 3D engine of every adapter since the previous sample (PDH
// "\GPU Engine(*engtype_3D)\Utilization Percentage"; on Linux the drivers' gpu_busy_percent).
// nullopt when the figure is not available; the sum can exceed 100.
class GpuLoadMeter {
public:
    GpuLoadMeter();
    ~GpuLoadMeter();
    GpuLoadMeter(const GpuLoadMeter&) = delete;
    GpuLoadMeter& operator=(const GpuLoadMeter&) = delete;

    std::optional<double> sample();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace korvane::platform
