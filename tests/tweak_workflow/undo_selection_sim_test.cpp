// undo_tweaks_batch on a simulated machine: what it leaves out and why, the definition it undoes
// with (the option the tweak was applied with), its events and its log lines.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tweak_workflow/workflow_fixture.h"
#include "tweaks/applied_state.h"

namespace korvane::services::tweak_workflow {
namespace {

using testing::WorkflowTest;

// Each test first calls apply_some, which leaves four tweaks applied, an empty log and a mark in
// the event list. What new_events and log_messages return afterwards therefore belongs to the undo
// alone.
class UndoSelectionTest : public WorkflowTest {
protected:
    // alpha, region with its second option, sticky and restore_only applied, without a restore point.
    void apply_some() {
        // Region takes its second option on purpose: an undo that fell back to the first would run
        // the "us" script and be noticed.
        const Reply applied = call("apply_tweaks_batch", Json{{"items", Json::parse(R"([{"id": "alpha"},
            {"id": "region", "option": "uk"}, {"id": "sticky"}, {"id": "restore_only"}])")},
                                                             {"restorePoint", "skip"}});
        // A failed ASSERT leaves only this helper, not the test that called it, which is why the
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(applied) << applied.error();
        ASSERT_EQ((*applied)["applied"], 4) << applied->dump();
        ASSERT_EQ(activity_log::clear_log().ok(), true);
        // Taken after the log is cleared, so an event sent by the clearing falls before the mark
        // too.
        events_before_ = events_.events().size();
    }
    // The events sent since apply_some.
    std::vector<Json> new_events() {
        std::vector<Json> all = events_.events();
        return {all.begin() + static_cast<std::ptrdiff_t>(events_before_), all.end()};
    }
    std::size_t events_before_ = 0;
};

TEST_F(UndoSelectionTest, UndoesWhatIsAppliedWithItsOptionAndNamesWhatItLeavesOut) {
    ASSERT_NO_FATAL_FAILURE(apply_some());
    // Of the seven items, ghost, mono and restore_only are left out with a reason. The second
    // alpha is dropped without one, so it appears in neither results nor skipped. That leaves
    // three to undo, the total in every progress event.
    const Reply undone = call("undo_tweaks_batch", Json{{"items", Json::parse(R"([{"id": "ghost"}, {"id": "alpha"},
        {"id": "mono"}, {"id": "restore_only"}, {"id": "region"}, {"id": "sticky"}, {"id": "alpha"}])")}});
    ASSERT_TRUE(undone) << undone.error();

    // The third result's error text is taken from the answer itself. Only its "[sticky] " prefix
    // is fixed here, and the same text must then turn up in the progress event.
    const Json sticky_error = (*undone)["results"][2][1];
    ASSERT_TRUE(sticky_error.is_string()) << undone->dump();
    EXPECT_TRUE(sticky_error.get<std::string>().starts_with("[sticky] ")) << sticky_error;
    EXPECT_EQ(*undone, (Json{{"outcome", "done"},
                             {"results", Json::array({Json::array({"alpha", nullptr}), Json::array({"region", nullptr}),
                                                      Json::array({"sticky", sticky_error})})},
                             {"skipped", Json::parse(R"([{"id": "ghost", "reason": "this Korvane's catalogue has no such tweak"},
                                                         {"id": "mono", "reason": "it is not applied"},
                                                         {"id": "restore_only", "reason": "only Windows System Restore takes it back"}])")},
                             {"applied", 2},
                             {"failed", 1},
                             {"restore_point", nullptr},
                             {"log_error", nullptr}}));

    // The activity-log events are left out so that the progress events can be compared as one
    // exact sequence.
    std::vector<Json> followed;
    for (const Json& event : new_events()) {
        if (event["event"] != "activity-log") followed.push_back(event);
    }
    // The index counts from 0 and stays the same for both events of a tweak, so the last of three
    // is index 2.
    EXPECT_EQ(followed, (std::vector<Json>{progress("alpha", 0, 3, "undoing"), progress("alpha", 0, 3, "done"),
                                           progress("region", 1, 3, "undoing"), progress("region", 1, 3, "done"),
                                           progress("sticky", 2, 3, "undoing"), progress("sticky", 2, 3, "error", sticky_error)}))
        << "no restore point for an undo";
    EXPECT_EQ(log_messages(), (std::vector<std::string>{"Undoing 3 tweaks...", "Undone: Alpha", "Undone: Region",
                                                        "Failed to undo: Sticky", "Undo complete with 1 failed"}));

    // Region was undone with the definition of the option it was applied with, not its first.
    const auto scripts = scripts_run();
    ASSERT_FALSE(scripts.empty());
    EXPECT_EQ(scripts.back(), "Undo-Region uk");
    EXPECT_EQ(std::count(scripts.begin(), scripts.end(), "Undo-Region us"), 0);
    EXPECT_EQ(user_value("Alpha"), std::nullopt);
    // The "uk" option has only scripts, and this value comes from the entry's own registry list.
    // Undoing with an option must therefore still cover what the entry itself wrote.
    EXPECT_EQ(user_value("Region"), std::nullopt);
    // Sticky stays because its undo failed, restore_only because it was never tried. Region was
    // the only one with a recorded option, so the options are empty once it is undone.
    EXPECT_EQ(tweaks::applied_tweak_ids(), (std::vector<std::string>{"sticky", "restore_only"}));
    EXPECT_TRUE(tweaks::applied_options().empty());
}

TEST_F(UndoSelectionTest, AllUndoneLogsACleanCompletion) {
    ASSERT_NO_FATAL_FAILURE(apply_some());
    // The items come in the reverse of the order they were applied in, and the results and log
    // lines follow the request.
    const Reply undone = call("undo_tweaks_batch", Json{{"items", items({"region", "alpha"})}});
    ASSERT_TRUE(undone) << undone.error();
    EXPECT_EQ((*undone)["results"], Json::parse(R"([["region", null], ["alpha", null]])"));
    EXPECT_EQ(log_messages(), (std::vector<std::string>{"Undoing 2 tweaks...", "Undone: Region", "Undone: Alpha",
                                                        "Undo complete"}));
}

TEST_F(UndoSelectionTest, NothingToUndoRunsAndLogsNothing) {
    ASSERT_NO_FATAL_FAILURE(apply_some());
    const Reply undone = call("undo_tweaks_batch", Json{{"items", items({"mono", "restore_only"})}});
    ASSERT_TRUE(undone) << undone.error();
    // When every item is left out, the answer is still a success, with its own outcome and the
    // reasons under skipped. Not even the opening "Undoing" line is logged.
    EXPECT_EQ((*undone)["outcome"], "nothing");
    EXPECT_EQ((*undone)["results"], Json::array());
    EXPECT_EQ((*undone)["skipped"].size(), 2u);
    EXPECT_TRUE(new_events().empty());
    EXPECT_TRUE(activity_log::load_log().empty());
}

TEST_F(UndoSelectionTest, DryRunAnswersThePlanAndChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(apply_some());
    const Dump before = registry();
    // apply_some already ran region's script, so the journal is compared with this copy and not
    // with an empty list.
    const auto scripts_before = scripts_run();
    const Reply plan = call("undo_tweaks_batch", Json{{"items", items({"region", "mono", "alpha"})}, {"dryRun", true}});
    ASSERT_TRUE(plan) << plan.error();
    // The request names no option, yet the plan shows "uk" for region, the one it was applied
    // with. Alpha has none and gets null, and the plan keeps the order of the request.
    EXPECT_EQ(*plan, Json::parse(R"({"outcome": "planned",
        "planned": [{"id": "region", "option": "uk"}, {"id": "alpha", "option": null}],
        "skipped": [{"id": "mono", "reason": "it is not applied"}]})"));
    EXPECT_EQ(registry(), before);
    EXPECT_EQ(scripts_run(), scripts_before);
    EXPECT_TRUE(new_events().empty());
    EXPECT_TRUE(activity_log::load_log().empty());
}

}  // namespace
}  // namespace korvane::services::tweak_workflow
