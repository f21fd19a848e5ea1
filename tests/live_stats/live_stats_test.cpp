// Live statistics: the command's figures and the samplers that feed its two load cells.
#include "services/live_stats/live_stats.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "app/core_services.h"
#include "platform/load_meters.h"
#include "services/live_stats/load_sampler.h"
#include "tests/support/command_call.h"

namespace korvane::live_stats {
namespace {

using namespace std::chrono_literals;

TEST(LiveStatsTest, AnswersTheCellsAndFreshFiguresInOrder) {
    app::LiveState state;
    state.cpu->percent = 12.3f;
    state.gpu->percent = 0.1f;
    const Json stats = live_stats(state);

    std::vector<std::string> keys;
    for (const auto& [key, value] : stats.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"cpu_usage", "memory_used_gb", "memory_total_gb", "process_count",
                                              "gpu_usage", "uptime_secs"}));
    // Written as the float's shortest text, not the double it widens to.
    EXPECT_EQ(stats["cpu_usage"].dump(), "12.3");
    EXPECT_EQ(stats["gpu_usage"].dump(), "0.1");
    EXPECT_GT(stats["memory_total_gb"].get<double>(), 0.0);
    EXPECT_LE(stats["memory_used_gb"].get<double>(), stats["memory_total_gb"].get<double>());
    EXPECT_TRUE(stats["process_count"].is_number_unsigned());
    EXPECT_GT(stats["process_count"].get<std::uint64_t>(), 1u);
    EXPECT_TRUE(stats["uptime_secs"].is_number_unsigned());
}

TEST(LiveStatsTest, CommandNeedsNoArgumentsAndStartsAtZero) {
    testing::CommandCaller caller;
    const Reply reply = caller.call("get_live_stats");
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply.value()["cpu_usage"], 0);
    EXPECT_EQ(reply.value()["gpu_usage"], 0);
}

TEST(LiveStatsTest, NonFiniteFigureIsNull) {
    EXPECT_TRUE(single_precision_json(std::numeric_limits<float>::infinity()).is_null());
    EXPECT_TRUE(single_precision_json(std::numeric_limits<float>::quiet_NaN()).is_null());
}

TEST(LoadSamplerTest, SamplesAreClampedAndFailuresReadAsZero) {
    struct Case {
        std::optional<double> sample;
        float stored;
    };
    const Case cases[] = {
        {143.7, 100.0f}, {100.0, 100.0f}, {-3.0, 0.0f},          {12.5, 12.5f},
        {std::nullopt, 0.0f}, {std::numeric_limits<double>::quiet_NaN(), 0.0f},
        {std::numeric_limits<double>::infinity(), 100.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(load_percent(c.sample), c.stored);
}

TEST(LoadSamplerTest, StoresEachSampleAndStopsWithoutWaitingOutItsPause) {
    auto cell = std::make_shared<app::LoadCell>();
    std::atomic<int> calls = 0;
    {
        // An hour between samples: destruction must interrupt the pause, or this test hangs.
        LoadSampler sampler(cell, [&] {
            return [&]() -> std::optional<double> { return ++calls == 1 ? 143.7 : 0.0; };
        }, std::chrono::hours(1));
        for (int i = 0; i < 500 && calls == 0; ++i) std::this_thread::sleep_for(10ms);
        ASSERT_EQ(calls, 1);
    }
    std::lock_guard lock(cell->mutex);
    EXPECT_EQ(cell->percent, 100.0f);
}

TEST(LoadSamplerTest, StartUpSamplersKeepTheCpuCellCurrent) {
    testing::RecordingEventSink events;
    app::CoreServices core(events);
    const auto cpu_load = [&] {
        std::lock_guard lock(core.state().cpu->mutex);
        return core.state().cpu->percent;
    };
    // Busy until the second sample lands (the first only sets the baseline), at most 10 s.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    volatile std::uint64_t spin = 0;
    while (cpu_load() == 0.0f && std::chrono::steady_clock::now() < deadline) spin = spin + 1;
    EXPECT_GT(cpu_load(), 0.0f);
    EXPECT_LE(cpu_load(), 100.0f);
}

TEST(LoadMeterTest, CpuMeterMeasuresBetweenSamples) {
    platform::CpuLoadMeter meter;
    EXPECT_FALSE(meter.sample().has_value());  // the baseline
    // Keep a processor busy so that time passes on every counter.
    const auto until = std::chrono::steady_clock::now() + 300ms;
    volatile std::uint64_t spin = 0;
    while (std::chrono::steady_clock::now() < until) spin = spin + 1;
    const auto load = meter.sample();
    ASSERT_TRUE(load.has_value());
    EXPECT_GT(*load, 0.0);
    EXPECT_LE(*load, 100.0);
}

}  // namespace
}  // namespace korvane::live_stats
