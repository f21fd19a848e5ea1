#include "core/bridge/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "core/live_state/live_state.h"
#include "tests/support/recording_event_sink.h"
#include "tests/support/tweak_engine_fixture.h"

namespace korvane::bridge {
namespace {

using namespace std::chrono_literals;

struct Harness {
    testing::RecordingEventSink events;
    app::LiveState state;
    Context context{events, state};
};

Reply call(Dispatcher& dispatcher, const std::string& command, Json args) {
    std::promise<Reply> promise;
    auto answer = promise.get_future();
    dispatcher.dispatch(command, std::move(args), [&promise](Reply reply) { promise.set_value(std::move(reply)); });
    return answer.get();
}

// Commands for exercising the dispatcher itself.
std::atomic<int> g_running{0};
std::atomic<int> g_max_running{0};
std::vector<int> g_order;
std::mutex g_order_mutex;

Result<PreparedCommand, std::string> slow_direct(const Json& args, Context&) {
    const int n = args.value("n", 0);
    return PreparedCommand{[n] {
                               const int now = ++g_running;
                               g_max_running = std::max(g_max_running.load(), now);
                               std::this_thread::sleep_for(20ms);
                               {
                                   std::lock_guard lock(g_order_mutex);
                                   g_order.push_back(n);
                               }
                               --g_running;
                               return Reply(Json(n));
                           },
                           nullptr};
}

Result<PreparedCommand, std::string> throwing_task(const Json&, Context&) {
    return PreparedCommand{[]() -> Reply { throw std::runtime_error("disk on fire"); },
                           [](const std::string& reason) { return Reply(Json("mapped: " + reason)); }};
}

constexpr CommandSpec kTestTable[] = {
    {"slow_direct", CommandKind::Direct, slow_direct},
    {"throwing_task", CommandKind::Task, throwing_task},
};

TEST(DispatcherTest, UnknownCommandsAreRejectedNotDropped) {
    Harness h;
    Dispatcher dispatcher(h.context);
    const Reply reply = call(dispatcher, "format_c_drive", Json::object());
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "command format_c_drive not found");
}

TEST(DispatcherTest, DirectCommandsRunOneAtATimeInArrivalOrder) {
    Harness h;
    std::vector<std::future<Reply>> answers;
    {
        Dispatcher dispatcher(h.context, kTestTable);
        std::vector<std::shared_ptr<std::promise<Reply>>> promises;
        for (int n = 0; n < 5; ++n) {
            auto promise = std::make_shared<std::promise<Reply>>();
            answers.push_back(promise->get_future());
            dispatcher.dispatch("slow_direct", Json{{"n", n}}, [promise](Reply r) { promise->set_value(std::move(r)); });
        }
        for (auto& answer : answers) answer.wait();
    }
    EXPECT_EQ(g_max_running.load(), 1);
    EXPECT_EQ(g_order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(DispatcherTest, AFailingWorkerIsAnsweredWithTheCommandsOwnFailureText) {
    Harness h;
    Dispatcher dispatcher(h.context, kTestTable);
    const Reply reply = call(dispatcher, "throwing_task", Json::object());
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply.value(), "mapped: disk on fire");
}

TEST(CommandTableTest, WorkerFailureTextsOfTheTaskCommands) {
    Harness h;
    const Json def = Json::object();
    const Json items = Json::array({Json{{"id", "a"}, {"def", def}}, Json{{"id", "b"}, {"def", def}}});
    struct Case {
        const char* command;
        Json args;
        bool resolves;
        Json expected;
    };
    const Case cases[] = {
        {"apply_tweak", Json{{"tweakId", "t1"}, {"tweakDef", def}}, false, "[t1] apply worker failed: R"},
        {"undo_tweak", Json{{"tweakId", "t1"}, {"tweakDef", def}}, false, "[t1] undo worker failed: R"},
        {"apply_tweaks_batch", Json{{"items", items}}, true,
         Json::parse(R"([["a","Apply worker failed: R"],["b","Apply worker failed: R"]])")},
        {"undo_tweaks_batch", Json{{"items", items}}, true,
         Json::parse(R"([["a","Undo worker failed: R"],["b","Undo worker failed: R"]])")},
        {"restore_deprecated_tweaks", Json{{"items", items}}, true,
         Json::parse(R"([{"id":"__migration__","error":"Deprecated restore worker failed: R"}])")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const CommandSpec* spec = find_command(command_table(), c.command);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->kind, CommandKind::Task);
        auto prepared = spec->prepare(c.args, h.context);
        ASSERT_TRUE(prepared.ok());
        const Reply reply = prepared->on_worker_failure("R");
        ASSERT_EQ(reply.ok(), c.resolves);
        EXPECT_EQ(c.resolves ? reply.value() : Json(reply.error()), c.expected);
    }
}

class BridgeTest : public testing::TweakEngineTest {
protected:
    Harness h_;
};

TEST_F(BridgeTest, DirectCommandIsAnsweredWhileATaskRunsASlowScript) {
    Dispatcher dispatcher(h_.context);
    std::promise<Reply> task_promise;
    auto task_answer = task_promise.get_future();
    const std::string tweak = id("slow");
    dispatcher.dispatch("apply_tweak",
                        Json{{"tweakId", tweak}, {"tweakDef", Json{{"apply_script", "fake:sleep=3"}}}},
                        [&](Reply r) { task_promise.set_value(std::move(r)); });
    const Reply direct = call(dispatcher, "get_applied_tweaks", Json::object());
    ASSERT_TRUE(direct.ok());
    EXPECT_EQ(task_answer.wait_for(0s), std::future_status::timeout) << "the direct reply came first";
    const Reply task = task_answer.get();
    ASSERT_TRUE(task.ok()) << task.error();
    EXPECT_EQ(task.value(), tweak + ": applied");
}

TEST_F(BridgeTest, BadArgumentsRefuseBeforeAnyWork) {
    Dispatcher dispatcher(h_.context);
    const Json bad_batch = Json{{"items", Json::array({Json{{"id", "a"}, {"def", Json{{"apply_script", "fake:exit=0"}}}},
                                                       Json{{"id", "b"}, {"def", Json{{"registry", {1}}}}}})}};
    const Reply batch = call(dispatcher, "apply_tweaks_batch", bad_batch);
    ASSERT_FALSE(batch.ok());
    EXPECT_EQ(batch.error(),
              "invalid args `items` for command `apply_tweaks_batch`: invalid type: integer `1`, expected struct RegEntry");
    EXPECT_TRUE(powershell_.runs().empty());
    EXPECT_TRUE(h_.events.events().empty());

    const Reply save = call(dispatcher, "save_log", Json{{"entry", Json::array()}});
    ASSERT_FALSE(save.ok());
    EXPECT_EQ(save.error(), "invalid args `entries` for command `save_log`: missing field `entries`");
}

TEST_F(BridgeTest, ApplyAndUndoAnswerTheirMessages) {
    Dispatcher dispatcher(h_.context);
    const std::string tweak = id("roundtrip");
    const Json args = {{"tweakId", tweak}, {"tweakDef", Json{{"registry", {Json{{"Path", base_path()}, {"Name", "v"},
                                                                                {"Value", "1"}, {"Type", "DWord"},
                                                                                {"OriginalValue", "<RemoveEntry>"}}}}}},
                       {"unused", true}};
    EXPECT_EQ(call(dispatcher, "apply_tweak", args).value(), tweak + ": applied");
    const Json applied = call(dispatcher, "get_applied_tweaks", Json::object()).value();
    EXPECT_NE(std::find(applied.begin(), applied.end(), Json(tweak)), applied.end());
    EXPECT_EQ(call(dispatcher, "undo_tweak", args).value(), tweak + ": undone");
    const Reply failed = call(dispatcher, "apply_tweak", Json{{"tweakId", tweak}, {"tweakDef", Json{{"apply_script", "fake:exit=-1"}}}});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "[" + tweak + "] exit -1: ");
}

}  // namespace
}  // namespace korvane::bridge
