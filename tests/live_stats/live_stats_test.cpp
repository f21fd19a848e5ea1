// Live statistics: the command's figures and the samplers that feed its two load cells.
#include "services/live_stats/live_stats.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <thread>

#include "app/core_services.h"
#include "platform/load_meters.h"
#include "services/live_stats/load_sampler.h"
#include "tests/support/command_call.h"

namespace korvane::services::live_stats {
namespace {

using namespace std::chrono_literals;

// Checks the live figures from the load meters up to the get_live_stats answer. A sampler clamps
// each meter reading to 0 to 100 and stores it in a LoadCell with a count of samples; live_stats()
// reads the CPU and GPU cells and, by being called, keeps LoadSamplers running for ten more
// seconds. cell_figures() reads a cell under its mutex, since a sampler may write it while a test
// looks on. The fixture drives LoadSamplers with a clock moved by hand, while the samples
// themselves come in real time; the last two tests load a processor for real.
struct CellFigures {
    float percent;
    std::uint64_t samples;
};
// Both values are copied under one lock, so they belong to the same moment.
CellFigures cell_figures(LoadCell& cell) {
    std::lock_guard lock(cell.mutex);
    return {cell.percent, cell.samples};
}

TEST(LiveStatsTest, AnswersTheCellsAndFreshFiguresInOrder) {
    LiveState state;
    state.cpu->percent = 12.3f;
    state.gpu->percent = 0.1f;
    const Json stats = live_stats(state);

    std::vector<std::string> keys;
    for (const auto& [key, value] : stats.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"cpu_usage", "memory_used_gb", "memory_total_gb", "process_count",
                                              "gpu_usage", "uptime_secs"}));
    // Written as the float's shortest text, not the double it widens to.
    EXPECT_EQ(stats["cpu_usage"].dump(), "12.3");
    // Widened to double, 0.1f would print as 0.10000000149011612.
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
    // NaN compares false with both limits and would slip through a plain clamp, so it has its own
    // case: 0, as for no reading. Infinity is simply above the range and gives 100.
    const Case cases[] = {
        {143.7, 100.0f}, {100.0, 100.0f}, {-3.0, 0.0f},          {12.5, 12.5f},
        {std::nullopt, 0.0f}, {std::numeric_limits<double>::quiet_NaN(), 0.0f},
        {std::numeric_limits<double>::infinity(), 100.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(load_percent(c.sample), c.stored);
}

TEST(LoadSamplerTest, StoresEachSampleAndStopsWithoutWaitingOutItsPause) {
    auto cell = std::make_shared<LoadCell>();
    // Declared before the sampler, whose meter counts through a reference to it, so it outlives
    // the sampler.
    std::atomic<int> calls = 0;
    {
        // An hour between samples: destruction must interrupt the pause, or this test hangs.
        LoadSampler sampler(cell, [&] {
            // The outer lambda makes the meter, the inner one takes a reading: 143.7 the first
            // time, 0 afterwards.
            return [&]() -> std::optional<double> { return ++calls == 1 ? 143.7 : 0.0; };
        }, std::chrono::hours(1));
        sampler.start([] { return true; });
        for (int i = 0; i < 500 && calls == 0; ++i) std::this_thread::sleep_for(10ms);
        ASSERT_EQ(calls, 1);
        // The call count rises inside the meter, before the reading is stored, so the stored
        // sample needs a wait of its own, of about 5 s at most (500 times 10 ms).
        for (int i = 0; i < 500 && cell_figures(*cell).samples == 0; ++i) std::this_thread::sleep_for(10ms);
        EXPECT_EQ(cell_figures(*cell).percent, 100.0f);
    }
    EXPECT_EQ(cell_figures(*cell).percent, 0.0f) << "a stopped sampler leaves no stale figure";
    // Clearing the figure at the end is not counted as a sample.
    EXPECT_EQ(cell_figures(*cell).samples, 1u);
}

// Samplers on a clock the test moves, taking a sample every millisecond of real time.
class OnDemandSamplersTest : public ::testing::Test {
protected:
    LoadSamplers::Options options() {
        LoadSamplers::Options made;
        // The clock can be read while the test moves it, hence the atomic count of milliseconds.
        made.clock = [this] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(now_ms_.load())); };
        made.interval = 1ms;
        // Runs once per start of sampling, so the counter tells how often the samplers were
        // started anew.
        made.cpu = [this] {
            ++cpu_meters_made_;
            return []() -> std::optional<double> { return 42.0; };
        };
        made.gpu = [] { return []() -> std::optional<double> { return 7.0; }; };
        return made;
    }
    void advance(std::chrono::milliseconds by) { now_ms_ += by.count(); }
    std::uint64_t samples() { return cell_figures(*state_.cpu).samples + cell_figures(*state_.gpu).samples; }
    // Waits (at most 10 s of real time) for `done`.
    template <class Done>
    static bool eventually(Done done) {
        // Measured on the real clock, as the test's own clock stands still between calls of
        // advance().
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    std::atomic<std::int64_t> now_ms_ = 1'000'000;
    std::atomic<int> cpu_meters_made_ = 0;
    LiveState state_;
};

TEST_F(OnDemandSamplersTest, SampleOnlyWhileTheFiguresAreAskedFor) {
    // Local to the test, so it is destroyed before the fixture members its options point to.
    LoadSamplers samplers(state_, options());
    std::this_thread::sleep_for(50ms);  // fifty intervals
    EXPECT_FALSE(samplers.sampling());
    EXPECT_EQ(samples(), 0u) << "nobody asked yet";
    EXPECT_EQ(cpu_meters_made_, 0);

    (void)live_stats(state_);
    ASSERT_TRUE(eventually([&] { return cell_figures(*state_.cpu).samples >= 3 && cell_figures(*state_.gpu).samples >= 3; }));
    EXPECT_EQ(live_stats(state_)["cpu_usage"], 42);
    EXPECT_EQ(live_stats(state_)["gpu_usage"], 7);

    // Still asked for just inside ten seconds after the last call; stopped at ten.
    advance(9999ms);
    const std::uint64_t before = samples();
    // The count covers both cells. Each may have had one sample under way as the clock moved, so
    // four more prove that sampling went on after it.
    ASSERT_TRUE(eventually([&] { return samples() >= before + 4; }));
    EXPECT_TRUE(samplers.sampling());
    // The last live_stats call was at 1,000,000 ms; this brings the clock to 1,010,000, exactly
    // ten seconds on.
    advance(1ms);
    ASSERT_TRUE(eventually([&] { return !samplers.sampling(); }));
    const std::uint64_t stopped_at = samples();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(samples(), stopped_at) << "no sample after the stop";
    EXPECT_EQ(cell_figures(*state_.cpu).percent, 0.0f);
    EXPECT_EQ(cell_figures(*state_.gpu).percent, 0.0f);

    // A later call starts them again, with a fresh meter (the CPU meter's first reading is its baseline).
    advance(std::chrono::hours(1));
    (void)live_stats(state_);
    ASSERT_TRUE(eventually([&] { return samples() >= stopped_at + 4; }));
    EXPECT_TRUE(samplers.sampling());
    EXPECT_EQ(cpu_meters_made_, 2);
}

TEST_F(OnDemandSamplersTest, EachCallPutsTheStopOff) {
    LoadSamplers samplers(state_, options());
    (void)live_stats(state_);
    // Thirty seconds pass in all, three times the limit, but no more than one between two calls.
    for (int second = 0; second < 30; ++second) {
        advance(1s);
        (void)live_stats(state_);  // the dashboard's poll
    }
    advance(9s);
    const std::uint64_t before = samples();
    ASSERT_TRUE(eventually([&] { return samples() >= before + 4; }));
    EXPECT_TRUE(samplers.sampling()) << "nine seconds after the last of thirty calls";
    EXPECT_EQ(cpu_meters_made_, 1) << "never stopped in between";
}

TEST_F(OnDemandSamplersTest, CallsFromSeveralThreadsAsTheSamplersEndLeaveThemRunning) {
    LoadSamplers samplers(state_, options());
    for (int round = 0; round < 20; ++round) {
        // Exactly the limit since the previous round's calls, so the samplers' end and their
        // restart can race.
        advance(10s);  // the running samplers, if any, are due to end as the calls come
        std::vector<std::jthread> pollers;
        for (int i = 0; i < 3; ++i) pollers.emplace_back([this] { (void)live_stats(state_); });
        // Destroying a jthread joins it, so all three calls have returned before the check.
        pollers.clear();
        ASSERT_TRUE(samplers.sampling()) << "round " << round;
    }
}

TEST(LoadSamplerTest, StartUpSamplersKeepTheCpuCellCurrentOnceAskedFor) {
    testing::RecordingEventSink events;
    app::CoreServices core(events);
    const auto cpu_load = [&] { return cell_figures(*core.live_state().cpu); };
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(cpu_load().samples, 0u) << "nothing samples before get_live_stats is called";
    // The reply may come on another thread; the promise holds the test until it is there.
    std::promise<Reply> answered;
    core.dispatcher().dispatch("get_live_stats", Json::object(), [&](Reply reply) { answered.set_value(std::move(reply)); });
    ASSERT_TRUE(answered.get_future().get());
    // Busy until the second sample lands (the first only sets the baseline), at most 10 s.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The loop is itself the load to be measured; volatile keeps the compiler from dropping it.
    volatile std::uint64_t spin = 0;
    while (cpu_load().percent == 0.0f && std::chrono::steady_clock::now() < deadline) spin = spin + 1;
    EXPECT_GT(cpu_load().percent, 0.0f);
    EXPECT_LE(cpu_load().percent, 100.0f);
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
}  // namespace korvane::services::live_stats
