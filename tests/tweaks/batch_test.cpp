/*
 * Checks run_batch through the three things it leaves behind: the answer of [id, error] pairs, the
 * tweak-progress events and the Explorer restarts. In a batch of several items, a declared restart
 * is deferred to one final restart, reported under the id __explorer_restart__, while an
 * undeclared one follows its own script. A batch of one has no final restart. The final one needs
 * at least one item to have succeeded, and a restart that fails never turns an item's own result
 * into an error.
 */
#include "tweaks/batch.h"

#include <gtest/gtest.h>

#include "tests/support/recording_event_sink.h"
#include "tests/support/tweak_engine_fixture.h"
#include "tweaks/tweak_procedures.h"

namespace korvane::tweaks {
namespace {

using testing::RecordingEventSink;
using testing::TweakEngineTest;

class BatchTest : public TweakEngineTest {
protected:
    // The same script serves apply and undo, so one item works in both modes. needs_restart sets
    // only the declaration; whether the script really restarts Explorer depends on its text, and
    // the two may disagree on purpose.
    BatchItem item(const std::string& name, const std::string& script, bool needs_restart = false) {
        TweakDef def;
        def.apply_script = script;
        def.undo_script = script;
        def.needs_explorer_restart = needs_restart;
        return BatchItem{id(name), def};
    }
    // [id, index, total, status, error] of every event, for compact comparison.
    std::vector<Json> progress() {
        std::vector<Json> out;
        for (const Json& event : events_.events()) {
            EXPECT_EQ(event["event"], "tweak-progress");
            const Json& p = event["payload"];
            // The size check catches a field added to the payload, which the array below would
            // silently drop.
            EXPECT_EQ(p.size(), 5u);
            out.push_back(Json::array({p["id"], p["index"], p["total"], p["status"], p["error"]}));
        }
        return out;
    }
    RecordingEventSink events_;
};

// Ends in the restart text that the engine swaps for kExplorerRestartDeferred or
// kExplorerRestartByCore, so the recorded script shows which way was taken.
const std::string kRestart = "Set-Thing; " + std::string(kShortExplorerRestart);

TEST_F(BatchTest, EmptyBatchAnswersNothingAndSendsNoEvent) {
    EXPECT_EQ(run_batch({}, BatchMode::Apply, events_), Json::array());
    EXPECT_TRUE(events_.events().empty());
}

TEST_F(BatchTest, ThreeItemsDeferTheRestartAndRestartExplorerOnceAtTheEnd) {
    // b declares its restart, while c has the same script without declaring it.
    const std::vector<BatchItem> items = {item("a", "fake:stdout=a"), item("b", kRestart, true), item("c", kRestart)};
    const Json answer = run_batch(items, BatchMode::Apply, events_);
    const std::string a = items[0].id, b = items[1].id, c = items[2].id;
    EXPECT_EQ(answer, Json::array({{a, nullptr}, {b, nullptr}, {c, nullptr}}));
    // Items count against a total of 3; the final restart is an extra step with index 3 of 4, so
    // the total grows only when that step starts.
    EXPECT_EQ(progress(), (std::vector<Json>{
                              {a, 0, 3, "applying", nullptr}, {a, 0, 3, "done", nullptr},
                              {b, 1, 3, "applying", nullptr}, {b, 1, 3, "done", nullptr},
                              {c, 2, 3, "applying", nullptr}, {c, 2, 3, "done", nullptr},
                              {"__explorer_restart__", 3, 4, "applying", nullptr},
                              {"__explorer_restart__", 3, 4, "done", nullptr},
                          }));
    EXPECT_EQ(powershell_.scripts(),
              (std::vector<std::string>{"fake:stdout=a", "Set-Thing; " + std::string(kExplorerRestartDeferred),
                                        "Set-Thing; " + std::string(kExplorerRestartByCore)}))
        << "only the item that declares its restart defers it; no restart goes to PowerShell";
    EXPECT_EQ(explorer_restarts_, 2) << "the undeclared item's own restart, then the final one";
}

TEST_F(BatchTest, AFailedFinalRestartIsReportedUnderItsOwnId) {
    // Neither script restarts Explorer, so this answer can reach only the final restart; its text
    // is then reported unchanged.
    restart_answer_ = fail(std::string("Explorer is not running in this session, so there is nothing to restart."));
    const std::vector<BatchItem> items = {item("a", "fake:exit=0", true), item("b", "fake:exit=0")};
    const Json answer = run_batch(items, BatchMode::Apply, events_);
    const Json text = "Explorer is not running in this session, so there is nothing to restart.";
    EXPECT_EQ(answer, Json::array({{items[0].id, nullptr}, {items[1].id, nullptr}, {"__explorer_restart__", text}}));
    EXPECT_EQ(progress().back(), Json::array({"__explorer_restart__", 2, 3, "error", text}));
}

// An item that restarts Explorer itself (a batch of one, or a restart it does not declare) and
// whose restart failed: the item stands, and the restart's failure is reported as the final one's.
TEST_F(BatchTest, AnItemsOwnFailedRestartIsReportedUnderTheRestartsId) {
    const std::string refused = "Explorer was left running: its user's rights cannot be read.";
    restart_answer_ = fail(refused);
    // An item's own failed restart is reported with the wrapped text, not the bare reason a failed
    // final restart gives.
    const Json warning = explorer_not_restarted_text(refused);
    const std::vector<BatchItem> one = {item("a", kRestart, true)};
    EXPECT_EQ(run_batch(one, BatchMode::Apply, events_),
              Json::array({{one[0].id, nullptr}, {"__explorer_restart__", warning}}));

    // Neither item declares a restart, so there is no final one: both own restarts fail, yet the
    // answer gets a single warning entry.
    const std::vector<BatchItem> two = {item("b", kRestart), item("c", kRestart)};
    EXPECT_EQ(run_batch(two, BatchMode::Undo, events_),
              Json::array({{two[0].id, nullptr}, {two[1].id, nullptr}, {"__explorer_restart__", warning}}))
        << "reported once";
}

// Two events for each of three items make six. Item b declares a restart, but with no success
// there is nothing to restart for, so no __explorer_restart__ step is added.
TEST_F(BatchTest, EveryItemFailingSendsSixEventsAndRestartsNothing) {
    const std::vector<BatchItem> items = {item("a", "fake:exit=1"), item("b", "fake:exit=2", true),
                                          item("c", "fake:stderr=no\nfake:exit=3")};
    const Json answer = run_batch(items, BatchMode::Undo, events_);
    ASSERT_EQ(answer.size(), 3u);
    EXPECT_EQ(answer[2], Json::array({items[2].id, "[" + items[2].id + "] exit 3: no"}));
    const auto events = progress();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0], Json::array({items[0].id, 0, 3, "undoing", nullptr}));
    for (int i = 0; i < 3; ++i) {
        // Each item sends its start event and then its outcome, so the outcomes sit at the odd
        // places 1, 3 and 5.
        EXPECT_EQ(events[2 * i + 1][3], "error");
        EXPECT_EQ(events[2 * i + 1][4], answer[i][1]) << "the event and the answer carry the same text";
    }
    EXPECT_EQ(powershell_.runs().size(), 3u);
    EXPECT_EQ(explorer_restarts_, 0);
}

TEST_F(BatchTest, OneSuccessIsEnoughForTheFinalRestart) {
    // The success and the declaration are on different items: a succeeds without declaring, b
    // declares and fails, and the final restart still takes place.
    const std::vector<BatchItem> items = {item("a", "fake:exit=0"), item("b", "fake:exit=1", true)};
    run_batch(items, BatchMode::Apply, events_);
    EXPECT_EQ(powershell_.runs().size(), 2u);
    EXPECT_EQ(explorer_restarts_, 1);
    // Two events for each item and two for the final restart.
    EXPECT_EQ(progress().size(), 6u);
}

TEST_F(BatchTest, WithoutDeclaredRestartsEachScriptsRestartFollowsIt) {
    const std::vector<BatchItem> items = {item("a", kRestart), item("b", kRestart)};
    run_batch(items, BatchMode::Apply, events_);
    const std::string by_core = "Set-Thing; " + std::string(kExplorerRestartByCore);
    EXPECT_EQ(powershell_.scripts(), (std::vector<std::string>{by_core, by_core}));
    EXPECT_EQ(explorer_restarts_, 2);
    // Two events for each item and none for a final restart.
    EXPECT_EQ(progress().size(), 4u);
}

TEST_F(BatchTest, SingleItemHasItsRestartDoneOnceWithoutAFinalOne) {
    const std::vector<BatchItem> items = {item("a", kRestart, true)};
    run_batch(items, BatchMode::Apply, events_);
    // Though the item declares its restart, a batch of one does not defer it: the script gets the
    // by-core text, and the restart belongs to the item itself.
    EXPECT_EQ(powershell_.scripts(), std::vector<std::string>{"Set-Thing; " + std::string(kExplorerRestartByCore)});
    EXPECT_EQ(explorer_restarts_, 1);
    EXPECT_EQ(progress().size(), 2u);
}

// Needs no engine fixture: the answer is built from the items, the mode and the reason, in the
// same [id, error] shape run_batch gives, with the mode choosing the first word.
TEST(BatchWorkerFailureTest, EveryItemCarriesTheReason) {
    const std::vector<BatchItem> items = {{"a", {}}, {"b", {}}, {"c", {}}};
    EXPECT_EQ(batch_worker_failure(items, BatchMode::Undo, "boom"),
              Json::parse(R"([["a","Undo worker failed: boom"],["b","Undo worker failed: boom"],["c","Undo worker failed: boom"]])"));
    EXPECT_EQ(batch_worker_failure(items, BatchMode::Apply, "x")[0][1], "Apply worker failed: x");
}

}  // namespace
}  // namespace korvane::tweaks
