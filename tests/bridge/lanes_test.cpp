// The direct-command lanes and the task pool's workers.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "core/bridge/dispatcher.h"
#include "core/bridge/worker_pool.h"
#include "tests/support/recording_event_sink.h"

namespace korvane::bridge {
namespace {

using namespace std::chrono_literals;

// A slow-lane command that holds its lane until the test opens the gate, and a record of the
// order in which commands ran.
struct LaneLog {
    std::mutex mutex;
    std::vector<std::string> ran;
    std::promise<void> gate;
    std::shared_future<void> gate_open = gate.get_future().share();

    void record(std::string what) {
        std::lock_guard lock(mutex);
        ran.push_back(std::move(what));
    }
    std::vector<std::string> snapshot() {
        std::lock_guard lock(mutex);
        return ran;
    }
};
LaneLog* g_log = nullptr;

Result<PreparedCommand, std::string> blocking_script(const Json& args, Context&) {
    const std::string name = args.value("name", "");
    return PreparedCommand{[name] {
                               g_log->gate_open.wait();
                               g_log->record(name);
                               return Reply(Json(name));
                           },
                           nullptr};
}

Result<PreparedCommand, std::string> quick_read(const Json& args, Context&) {
    const std::string name = args.value("name", "");
    return PreparedCommand{[name] {
                               g_log->record(name);
                               return Reply(Json(name));
                           },
                           nullptr};
}

constexpr CommandSpec kLaneTable[] = {
    {"blocking_script", CommandKind::Direct, blocking_script, Lane::Slow},
    {"quick_read", CommandKind::Direct, quick_read},
};

class LaneTest : public ::testing::Test {
protected:
    void SetUp() override { g_log = &log_; }
    void TearDown() override { g_log = nullptr; }

    std::future<Reply> send(Dispatcher& dispatcher, const std::string& command, const std::string& name) {
        auto promise = std::make_shared<std::promise<Reply>>();
        auto answer = promise->get_future();
        dispatcher.dispatch(command, Json{{"name", name}}, [promise](Reply r) { promise->set_value(std::move(r)); });
        return answer;
    }

    LaneLog log_;
    testing::RecordingEventSink events_;
    Context context_{events_};
};

TEST_F(LaneTest, AQuickCommandIsAnsweredWhileTheSlowLaneIsHeld) {
    Dispatcher dispatcher(context_, kLaneTable);
    auto script = send(dispatcher, "blocking_script", "script");
    auto read = send(dispatcher, "quick_read", "read");
    // The script still holds its lane: the read cannot have waited behind it.
    EXPECT_EQ(read.get().value(), "read");
    EXPECT_EQ(log_.snapshot(), std::vector<std::string>{"read"});
    log_.gate.set_value();
    EXPECT_EQ(script.get().value(), "script");
}

TEST_F(LaneTest, EachLaneKeepsArrivalOrderAndRunsOneAtATime) {
    std::vector<std::future<Reply>> answers;
    {
        Dispatcher dispatcher(context_, kLaneTable);
        // Interleaved: slow s1, quick q1, slow s2, quick q2, slow s3, quick q3.
        for (int n = 1; n <= 3; ++n) {
            answers.push_back(send(dispatcher, "blocking_script", "s" + std::to_string(n)));
            answers.push_back(send(dispatcher, "quick_read", "q" + std::to_string(n)));
        }
        // Every quick read is answered before the first script may finish.
        for (std::size_t i = 1; i < answers.size(); i += 2) answers[i].wait();
        log_.gate.set_value();
        for (auto& answer : answers) answer.wait();
    }
    EXPECT_EQ(log_.snapshot(), (std::vector<std::string>{"q1", "q2", "q3", "s1", "s2", "s3"}));
}

// How far below normal the calling thread is scheduled (0 at normal priority; larger is lower).
int priority_below_normal() {
#ifdef _WIN32
    return THREAD_PRIORITY_NORMAL - GetThreadPriority(GetCurrentThread());
#else
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
#endif
}

Result<PreparedCommand, std::string> report_priority(const Json&, Context&) {
    return PreparedCommand{[] { return Reply(Json(priority_below_normal())); }, nullptr};
}

constexpr CommandSpec kPriorityTable[] = {
    {"task", CommandKind::Task, report_priority},
    {"quick", CommandKind::Direct, report_priority},
    {"slow", CommandKind::Direct, report_priority, Lane::Slow},
};

TEST_F(LaneTest, TasksRunBelowNormalPriorityAndTheLanesDoNot) {
    // Threads start at their creator's priority: the lanes keep the test's own.
    const int own = priority_below_normal();
    ASSERT_EQ(own, 0) << "run the suite at normal priority";
    Dispatcher dispatcher(context_, kPriorityTable);
    EXPECT_GT(send(dispatcher, "task", "").get().value().get<int>(), own);
    EXPECT_EQ(send(dispatcher, "quick", "").get().value().get<int>(), own);
    EXPECT_EQ(send(dispatcher, "slow", "").get().value().get<int>(), own);
    // A worker kept for the next task stays where it was put, and no lane takes it on.
    EXPECT_GT(send(dispatcher, "task", "").get().value().get<int>(), own);
    EXPECT_EQ(send(dispatcher, "quick", "").get().value().get<int>(), own);
}

TEST(CommandTableLanes, ScriptCommandsShareTheSlowLaneAndReadsStayQuick) {
    struct Case {
        const char* command;
        Lane lane;
    };
    const Case cases[] = {
        // Two memory trims, or a restore point and the listing after it, must not overlap.
        {"free_system_ram", Lane::Slow},       {"create_restore_point", Lane::Slow},
        {"get_restore_points", Lane::Slow},    {"run_system_restore", Lane::Slow},
        {"clear_temp_files", Lane::Slow},      {"restart_explorer", Lane::Slow},
        {"list_startup_programs", Lane::Slow}, {"set_startup_enabled", Lane::Slow},
        {"get_live_stats", Lane::Quick},       {"get_system_info", Lane::Quick},
        {"get_applied_tweaks", Lane::Quick},   {"load_log", Lane::Quick},
        {"is_laptop", Lane::Quick},            {"is_elevated", Lane::Quick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const CommandSpec* spec = find_command(command_table(), c.command);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->kind, CommandKind::Direct);
        EXPECT_EQ(spec->lane, c.lane);
    }
}

TEST(WorkerPoolTest, IdleWorkersEndAndTheNextJobStartsAnother) {
    WorkerPool pool(WorkerPoolOptions{.max_workers = 4, .thread_name = "test-pool", .idle_timeout = 20ms});
    std::vector<std::future<void>> done;
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    for (int i = 0; i < 3; ++i) {
        auto finished = std::make_shared<std::promise<void>>();
        done.push_back(finished->get_future());
        pool.post([open, finished] {
            open.wait();
            finished->set_value();
        });
    }
    // Three jobs held at once: none waits for another.
    EXPECT_EQ(pool.worker_count(), 3u);
    gate.set_value();
    for (auto& d : done) d.wait();
    while (pool.worker_count() != 0) std::this_thread::sleep_for(5ms);

    std::promise<int> again;
    pool.post([&again] { again.set_value(7); });
    EXPECT_EQ(again.get_future().get(), 7);
}

}  // namespace
}  // namespace korvane::bridge
