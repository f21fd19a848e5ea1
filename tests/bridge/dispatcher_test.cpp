/*
 * Sends commands through a Dispatcher and checks the one reply each gets: a value, a refusal, or
 * the text made from a worker's exception. Tests of ordering and failure pass in a small table of
 * their own, while the others use the real command table, directly or as the dispatcher's default.
 * A row's prepare function turns the JSON arguments into work to run later plus an optional
 * function that words a failure. The last group runs tweaks from an installed catalogue through
 * that path and looks at the registry, the script runs and the events afterwards.
 */
#include "core/bridge/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "tests/support/fixture_catalogue.h"
#include "tests/support/recording_event_sink.h"
#include "tests/support/tweak_engine_fixture.h"
#include "tweaks/applied_state.h"

namespace korvane::bridge {
namespace {

using namespace std::chrono_literals;

// The context is built from the sink, so the sink must stay declared first: members are
// initialised in declaration order and destroyed in reverse.
struct Harness {
    testing::RecordingEventSink events;
    Context context{events};
};

// Turns the callback interface into a blocking call. The dispatcher must answer exactly once: with
// no answer the wait never ends, and a second set_value on the same promise throws.
Reply call(Dispatcher& dispatcher, const std::string& command, Json args) {
    std::promise<Reply> promise;
    auto answer = promise.get_future();
    dispatcher.dispatch(command, std::move(args), [&promise](Reply reply) { promise.set_value(std::move(reply)); });
    return answer.get();
}

// Commands for exercising the dispatcher itself.
std::atomic<int> g_running{0};
// High-water mark of slow_direct bodies running at once. It stays at 1 when they are serialised.
std::atomic<int> g_max_running{0};
// Values of n in the order the bodies finished sleeping, guarded by g_order_mutex.
std::vector<int> g_order;
std::mutex g_order_mutex;

// Reads n while preparing and copies it into the work, so the work does not depend on the
// arguments still existing when it runs.
Result<PreparedCommand, std::string> slow_direct(const Json& args, Context&) {
    const int n = args.value("n", 0);
    return PreparedCommand{[n] {
                               const int now = ++g_running;
                               g_max_running = std::max(g_max_running.load(), now);
                               // Holds the body open long enough for a second one, if the
                               // dispatcher allowed it, to start and raise the mark to 2.
                               std::this_thread::sleep_for(20ms);
                               {
                                   // The bodies should not overlap, but the test must be able to
                                   // report it if they do, so the vector is locked all the same.
                                   std::lock_guard lock(g_order_mutex);
                                   g_order.push_back(n);
                               }
                               --g_running;
                               return Reply(Json(n));
                           },
                           nullptr};
}

// Supplies its own failure wording. The function returns a Reply holding a value, so the caller
// sees success although the work threw.
Result<PreparedCommand, std::string> throwing_task(const Json&, Context&) {
    return PreparedCommand{[]() -> Reply { throw std::runtime_error("disk on fire"); },
                           [](const std::string& reason) { return Reply(Json("mapped: " + reason)); }};
}

// No answer of its own: the dispatcher words the failure from the row's name.
Result<PreparedCommand, std::string> throwing_direct(const Json&, Context&) {
    return PreparedCommand{[]() -> Reply { throw std::runtime_error("disk on fire"); }};
}

// The name in a row is both what dispatch looks up and what the default failure text starts with.
constexpr CommandSpec kTestTable[] = {
    {"slow_direct", CommandKind::Direct, slow_direct},
    {"throwing_task", CommandKind::Task, throwing_task},
    {"throwing_direct", CommandKind::Direct, throwing_direct},
};

TEST(DispatcherTest, UnknownCommandsAreRejectedNotDropped) {
    Harness h;
    Dispatcher dispatcher(h.context);
    const Reply reply = call(dispatcher, "format_c_drive", Json::object());
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "command format_c_drive not found");
}

// Queues five commands without waiting between them, then checks that they neither overlapped nor
// changed places. Both globals keep their contents for the whole process, so another test using
// slow_direct would add to what is compared here.
TEST(DispatcherTest, DirectCommandsRunOneAtATimeInArrivalOrder) {
    Harness h;
    std::vector<std::future<Reply>> answers;
    {
        Dispatcher dispatcher(h.context, kTestTable);
        std::vector<std::shared_ptr<std::promise<Reply>>> promises;
        for (int n = 0; n < 5; ++n) {
            // Shared, because the callback runs after this loop pass has ended and must keep the
            // promise alive until then.
            auto promise = std::make_shared<std::promise<Reply>>();
            answers.push_back(promise->get_future());
            dispatcher.dispatch("slow_direct", Json{{"n", n}}, [promise](Reply r) { promise->set_value(std::move(r)); });
        }
        for (auto& answer : answers) answer.wait();
    }
    EXPECT_EQ(g_max_running.load(), 1);
    EXPECT_EQ(g_order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(DispatcherTest, AFailingWorkerIsAnsweredWithTheCommandsOwnTextOrInTheCommandsName) {
    Harness h;
    Dispatcher dispatcher(h.context, kTestTable);
    const Reply own = call(dispatcher, "throwing_task", Json::object());
    ASSERT_TRUE(own.ok());
    EXPECT_EQ(own.value(), "mapped: disk on fire");
    const Reply named = call(dispatcher, "throwing_direct", Json::object());
    ASSERT_FALSE(named.ok());
    EXPECT_EQ(named.error(), "throwing_direct failed: disk on fire");
}

// Asks worker_failure for the text directly with the reason "R", so none of the prepared work runs
// and no catalogue is installed for "t1".
TEST(CommandTableTest, WorkerFailureTextsOfTheTaskCommands) {
    Harness h;
    // The id "a" comes twice, so the batch rows expect two results, a then b, and a failed count
    // of 2 rather than 3.
    const Json items = Json::array({Json{{"id", "a"}}, Json{{"id", "b"}}, Json{{"id", "a"}}});
    const auto batch_failure = [](const char* text) {
        return Json{{"outcome", "done"},
                    {"results", Json::array({Json::array({"a", text}), Json::array({"b", text})})},
                    {"skipped", Json::array()},
                    {"applied", 0},
                    {"failed", 2},
                    {"restore_point", nullptr},
                    {"log_error", nullptr}};
    };
    struct Case {
        const char* command;
        Json args;
        // Whether the failure arrives as a value (true) or as an error (false). The batch commands
        // and the deprecated restore report failures inside a value.
        bool resolves;
        Json expected;
    };
    const Case cases[] = {
        {"apply_tweak", Json{{"tweakId", "t1"}}, false, "[t1] apply worker failed: R"},
        {"undo_tweak", Json{{"tweakId", "t1"}}, false, "[t1] undo worker failed: R"},
        {"restore_previous_values", Json{{"tweakId", "t1"}}, false, "[t1] restore worker failed: R"},
        // Every item fails once, duplicates dropped as the batch itself drops them.
        {"apply_tweaks_batch", Json{{"items", items}}, true, batch_failure("Apply worker failed: R")},
        {"undo_tweaks_batch", Json{{"items", items}}, true, batch_failure("Undo worker failed: R")},
        {"restore_deprecated_tweaks", Json{{"items", items}}, true,
         Json::parse(R"([{"id":"__migration__","error":"Deprecated restore worker failed: R"}])")},
        {"refresh_catalogue", Json::object(), false, "Catalogue refresh failed: R"},
        {"launch_scan", Json::object(), false, "launch_scan failed: R"},
        {"check_drift", Json{{"items", items}}, false, "check_drift failed: R"},
        {"preview_tweaks", Json{{"items", items}}, false, "preview_tweaks failed: R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const CommandSpec* spec = find_command(command_table(), c.command);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->kind, CommandKind::Task);
        auto prepared = spec->prepare(c.args, h.context);
        ASSERT_TRUE(prepared.ok()) << prepared.error();
        const Reply reply = worker_failure(*spec, *prepared, "R");
        ASSERT_EQ(reply.ok(), c.resolves);
        // Wraps an error text as JSON so that both kinds of reply compare with one expected field.
        // Only the side that exists is read.
        EXPECT_EQ(c.resolves ? reply.value() : Json(reply.error()), c.expected);
    }
}

TEST(CommandTableTest, RemovedCommandsAreRejectedAsUnknown) {
    for (const char* removed : {"save_log", "fetch_catalogue", "verify_catalogue"}) {
        EXPECT_EQ(find_command(command_table(), removed), nullptr) << removed;
    }
}

// Installs three tweaks for the real commands to find by id: one with a slow script, one that only
// writes a registry value, and one whose script fails.
class BridgeTest : public testing::TweakEngineTest {
protected:
    void SetUp() override {
        TweakEngineTest::SetUp();
        slow_ = id("slow");
        roundtrip_ = id("roundtrip");
        failing_ = id("failing");
        tweaks::TweakDef slow;
        slow.apply_script = "fake:sleep=3";
        tweaks::TweakDef roundtrip;
        roundtrip.registry = {entry("v", "1")};
        tweaks::TweakDef failing;
        failing.apply_script = "fake:exit=-1";
        // The definitions have to come from the catalogue, because the commands refuse one sent
        // along with the arguments.
        testing::install_catalogue(Json{{slow_, testing::catalogue_entry(slow)},
                                        {roundtrip_, testing::catalogue_entry(roundtrip)},
                                        {failing_, testing::catalogue_entry(failing)}});
    }
    Harness h_;
    std::string slow_, roundtrip_, failing_;
};

TEST_F(BridgeTest, DirectCommandIsAnsweredWhileATaskRunsASlowScript) {
    Dispatcher dispatcher(h_.context);
    std::promise<Reply> task_promise;
    auto task_answer = task_promise.get_future();
    dispatcher.dispatch("apply_tweak", Json{{"tweakId", slow_}}, [&](Reply r) { task_promise.set_value(std::move(r)); });
    const Reply direct = call(dispatcher, "get_applied_tweaks", Json::object());
    ASSERT_TRUE(direct.ok());
    // A wait of zero only polls. A timeout means the task has not answered yet, so the direct
    // command did not queue behind it.
    EXPECT_EQ(task_answer.wait_for(0s), std::future_status::timeout) << "the direct reply came first";
    const Reply task = task_answer.get();
    ASSERT_TRUE(task.ok()) << task.error();
    EXPECT_EQ(task.value(), slow_ + ": applied");
}

// Each case must be refused while its arguments are read. Most name the failing tweak, whose
// script would leave a trace if any work had begun.
TEST_F(BridgeTest, BadArgumentsRefuseBeforeAnyWork) {
    Dispatcher dispatcher(h_.context);
    // The batches put the name of the argument and command before this text, while apply_tweak
    // answers with the refusal alone.
    const std::string sent_def = tweaks::definition_refusal("def");
    struct Case {
        const char* command;
        Json args;
        std::string error;
    };
    const Case cases[] = {
        // One item carrying a definition refuses the whole batch.
        {"apply_tweaks_batch",
         Json{{"items", Json::array({Json{{"id", failing_}}, Json{{"id", roundtrip_}, {"def", Json::object()}}})}},
         "invalid args `items` for command `apply_tweaks_batch`: " + sent_def},
        {"undo_tweaks_batch", Json{{"items", Json::array({Json{{"id", roundtrip_}, {"def", nullptr}}})}},
         "invalid args `items` for command `undo_tweaks_batch`: " + sent_def},
        {"apply_tweak", Json{{"tweakId", failing_}, {"tweakDef", Json{{"apply_script", "fake:exit=0"}}}},
         tweaks::definition_refusal("tweakDef")},
        {"apply_tweaks_batch", Json{{"items", Json::array({Json{{"id", failing_}}})}, {"restorePoint", "maybe"}},
         "invalid args `restorePoint` for command `apply_tweaks_batch`: invalid type: string \"maybe\", expected "
         "\"make\" or \"skip\""},
        {"apply_tweaks_batch", Json{{"items", Json::array({Json{{"id", failing_}}})}, {"dryRun", "yes"}},
         "invalid args `dryRun` for command `apply_tweaks_batch`: invalid type: string \"yes\", expected a boolean"},
        {"undo_tweak", Json::object(), "invalid args `tweakId` for command `undo_tweak`: missing field `tweakId`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        const Reply reply = call(dispatcher, c.command, c.args);
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(reply.error(), c.error);
    }
    // In the first batch the failing tweak comes before the item that is refused, so handling
    // items one by one would show up here as a script run.
    EXPECT_TRUE(powershell_.runs().empty());
    EXPECT_TRUE(h_.events.events().empty()) << "not even a log line";
    const auto applied = tweaks::applied_tweak_ids();
    EXPECT_EQ(std::find(applied.begin(), applied.end(), failing_), applied.end());
}

TEST_F(BridgeTest, ApplyAndUndoAnswerTheirMessages) {
    Dispatcher dispatcher(h_.context);
    // The extra argument shows that a name the command does not know is ignored, not refused.
    const Json args = {{"tweakId", roundtrip_}, {"unused", true}};
    EXPECT_EQ(call(dispatcher, "apply_tweak", args).value(), roundtrip_ + ": applied");
    EXPECT_EQ(dword(base(), "v"), 1u);
    const Json applied = call(dispatcher, "get_applied_tweaks", Json::object()).value();
    EXPECT_NE(std::find(applied.begin(), applied.end(), Json(roundtrip_)), applied.end());
    EXPECT_EQ(call(dispatcher, "undo_tweak", args).value(), roundtrip_ + ": undone");
    // The value did not exist before the apply, so undo has to delete it rather than write some
    // default.
    EXPECT_EQ(dword(base(), "v"), std::nullopt);
    const Reply failed = call(dispatcher, "apply_tweak", Json{{"tweakId", failing_}});
    ASSERT_FALSE(failed.ok());
    // The text has the id in brackets, then the exit code, and nothing after the colon.
    EXPECT_EQ(failed.error(), "[" + failing_ + "] exit -1: ");
    const Reply unknown = call(dispatcher, "apply_tweak", Json{{"tweakId", "no_such_tweak"}});
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), "Korvane's catalogue has no tweak \"no_such_tweak\"");
}

}  // namespace
}  // namespace korvane::bridge
