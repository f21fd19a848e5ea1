// apply_tweaks_batch on a simulated machine: what the core runs and in which order, what it
// leaves out and why, the restore point before the first batch in each way it can go, the events
// the page follows and the activity log the core writes.
#include <gtest/gtest.h>

#include <filesystem>

#include "services/tweak_workflow/restore_point_step.h"
#include "tests/tweak_workflow/workflow_fixture.h"
#include "tweaks/applied_state.h"
#include "tweaks/registry_writer.h"

namespace korvane::services::tweak_workflow {
namespace {

using testing::WorkflowTest;

class ApplySelectionTest : public WorkflowTest {
protected:
    // `restore_point` is "make" to attempt a point first or "skip" to go on without one. A refused
    // call fails the test but returns a null Json, so the caller can go on to its comparison
    // without reading a missing value.
    Json apply(const Json& items, const char* restore_point = "make") {
        const Reply answer = call("apply_tweaks_batch", Json{{"items", items}, {"restorePoint", restore_point}});
        EXPECT_TRUE(answer) << answer.error();
        return answer ? *answer : Json();
    }
    // The points Windows lists (it answers an empty list as a refusal).
    std::size_t restore_points_listed() {
        const Reply listed = call("get_restore_points");
        // Only this refusal counts as zero; any other fails the test, and the 0 it then returns is
        // no real count.
        if (!listed && listed.error().starts_with("No restore points returned.")) return 0;
        EXPECT_TRUE(listed) << listed.error();
        return listed ? listed->size() : 0;
    }
    // Builds the whole reply, so comparing against it also catches a field too many or too few.
    // log_error is fixed at null: a test that expects a log failure has to compare the fields one
    // by one.
    static Json answer(const char* outcome, Json results, Json skipped, int applied, int failed, Json restore_point) {
        return Json{{"outcome", outcome}, {"results", std::move(results)}, {"skipped", std::move(skipped)},
                    {"applied", applied}, {"failed", failed}, {"restore_point", std::move(restore_point)},
                    {"log_error", nullptr}};
    }
    static Json point(const char* status, Json reason = nullptr) { return Json{{"status", status}, {"reason", reason}}; }
    static Json skip(const char* id, const std::string& reason) { return Json{{"id", id}, {"reason", reason}}; }
};

TEST_F(ApplySelectionTest, FirstBatchMakesTheRestorePointRunsInOrderAndNamesWhatItLeavesOut) {
    // Ten requests: four run, five are skipped with a reason, and the second alpha shows up in
    // neither list. "first" stands third here but runs ahead of the others.
    const Json asked = Json::parse(R"([{"id": "alpha"}, {"id": "beta"}, {"id": "first"}, {"id": "alpha"},
        {"id": "hidden"}, {"id": "ghost"}, {"id": "layout", "option": "fr"}, {"id": "gpu"},
        {"id": "region", "option": "uk"}, {"id": "mono", "option": "x"}])");
    const Json first = apply(asked);

    // Skipped entries keep the order they were asked in. The same words answer hidden and ghost,
    // while an option that doesn't exist, hardware that doesn't fit and an option given to an
    // entry without any each get their own reason.
    EXPECT_EQ(first, answer("done",
                            Json::parse(R"([["first", null], ["alpha", null], ["beta", null], ["region", null]])"),
                            Json::array({skip("hidden", "this Korvane's catalogue has no such tweak"),
                                         skip("ghost", "this Korvane's catalogue has no such tweak"),
                                         skip("layout", "it has no option \"fr\" (its options: us, uk)"),
                                         skip("gpu", "not compatible with this PC: it needs an NVIDIA graphics card"),
                                         skip("mono", "it has no options, so \"x\" cannot be chosen")}),
                            4, 0, point("made")));
    // The restore point is settled before the first item starts. Positions count from 0, and the
    // total is 4, what is left after the skips, not the ten asked for.
    EXPECT_EQ(events_named({"restore-point", "tweak-progress"}),
              (std::vector<Json>{restore_event("creating"), restore_event("made"),
                                 progress("first", 0, 4, "applying"), progress("first", 0, 4, "done"),
                                 progress("alpha", 1, 4, "applying"), progress("alpha", 1, 4, "done"),
                                 progress("beta", 2, 4, "applying"), progress("beta", 2, 4, "done"),
                                 progress("region", 3, 4, "applying"), progress("region", 3, 4, "done")}));
    // Log lines name the entry, not the option ("Region", not "Region - UK").
    EXPECT_EQ(log_messages(), (std::vector<std::string>{"Creating restore point…", "✓ Restore point created",
                                                        "Applying 4 tweaks…", "✓ First", "✓ Alpha", "✓ Beta",
                                                        "✓ Region", "Complete"}));
    // The chosen option's script ran; nothing ran or was written for what was left out.
    EXPECT_EQ(scripts_run(), (std::vector<std::string>{"Set-Beta 1", "Set-Region uk"}));
    for (const char* left_out : {"Hidden", "Layout", "Gpu", "Mono"}) EXPECT_EQ(user_value(left_out), std::nullopt) << left_out;
    EXPECT_EQ(tweaks::applied_tweak_ids(), (std::vector<std::string>{"first", "alpha", "beta", "region"}));
    // Entries applied without an option leave no key here, so region stands alone.
    EXPECT_EQ(tweaks::applied_options(), (std::map<std::string, std::string>{{"region", "uk"}}));
    EXPECT_EQ(call("is_restore_point_recorded").value(), true);
    EXPECT_EQ(restore_points_listed(), 1u);

    // The page hears the whole log after each change.
    const auto logged = events_named({"activity-log"});
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back()["payload"], (Json{{"lines", activity_log::load_log()}}));

    // The next batch finds the point recorded: no attempt, no event, no line about it.
    const std::size_t events_before = events_.events().size();
    // mono was left out above for the option it was given; asked for without one, it runs.
    EXPECT_EQ(apply(items({"mono"})), answer("done", Json::parse(R"([["mono", null]])"), Json::array(), 1, 0,
                                               point("recorded")));
    const std::vector<Json> all = events_.events();
    // The recorder still holds the first batch's events, so the search starts where they ended.
    for (std::size_t i = events_before; i < all.size(); ++i) EXPECT_NE(all[i]["event"], "restore-point") << i;
    const auto log = log_messages();
    // The first batch wrote eight lines: two about the point, the heading, four entries and
    // "Complete". What follows is the second batch's alone.
    EXPECT_EQ(std::vector<std::string>(log.begin() + 8, log.end()),
              (std::vector<std::string>{"Applying 1 tweaks…", "✓ Mono", "Complete"}));
    EXPECT_EQ(restore_points_listed(), 1u);
}

// Without administrator rights no record can be kept, so no value is changed: every item fails
// with the reason and the batch still goes through them all without a restore point.
TEST_F(ApplySelectionTest, NotElevatedGoesOnWithoutAPointAndChangesNothingItCannotRecord) {
    write_machine_json(R"({"elevated": false, "gpu_name": "AMD Radeon RX 7800 XT"})");
    const auto before = registry();
    const Json answered = apply(items({"alpha", "machine"}));

    // The reason starts with the entry's own id, so the same cause gives a different text for each
    // item. The same words are expected in the reply and in the error event.
    const auto refusal = [](const std::string& id) {
        return "[" + id + "] change journal: Cannot open Korvane's data folder: Access is denied. (os error 5)";
    };
    // The outcome is "done" even with nothing applied: it tells that the batch went through its
    // items, and the two counts tell how they fared.
    EXPECT_EQ(answered, answer("done",
                               Json::array({Json::array({"alpha", refusal("alpha")}), Json::array({"machine", refusal("machine")})}),
                               Json::array(), 0, 2, point("not_elevated")));
    EXPECT_EQ(events_named({"restore-point", "tweak-progress"}),
              (std::vector<Json>{restore_event("creating"), restore_event("not_elevated"),
                                 progress("alpha", 0, 2, "applying"), progress("alpha", 0, 2, "error", refusal("alpha")),
                                 progress("machine", 1, 2, "applying"), progress("machine", 1, 2, "error", refusal("machine"))}));
    // The log gives only the short failure; the full reason is in the reply and the event.
    EXPECT_EQ(log_messages(), (std::vector<std::string>{"Creating restore point…",
                                                        "⚠ Restore point skipped — run Korvane as Administrator to enable this",
                                                        "Applying 2 tweaks…", "✗ Alpha: Failed to apply",
                                                        "✗ Machine-wide: Failed to apply", "Complete"}));
    // Compares the whole registry dump, so a value written before the record failed and not taken
    // back would show.
    EXPECT_EQ(registry(), before);
    EXPECT_TRUE(tweaks::applied_tweak_ids().empty());
    EXPECT_FALSE(restore_point_recorded());
}

// System Restore turned off by Group Policy: Windows makes no point and says nothing an error
// would carry, so the batch stops for the user's choice; "go on without one" then applies.
TEST_F(ApplySelectionTest, NoPointMadeStopsTheBatchUntilTheUserGoesOnWithoutOne) {
    // The policy is set before the snapshot below, so it counts as part of the starting state.
    ASSERT_TRUE(tweaks::set_registry_value("HKLM:\\SOFTWARE\\Policies\\Microsoft\\Windows NT\\SystemRestore", "DisableSR",
                                           "1", "DWord"));
    Dump before = registry();
    const Json stopped = apply(items({"alpha", "beta"}));

    // Unlike a failed creation or missing rights, which let the batch go on, a point that silently
    // didn't appear ends it here. Both lists are empty: alpha and beta are neither run nor
    // reported as skipped.
    EXPECT_EQ(stopped, answer("stopped", Json::array(), Json::array(), 0, 0, point("not_made")));
    EXPECT_EQ(events_named({"restore-point", "tweak-progress"}),
              (std::vector<Json>{restore_event("creating"), restore_event("not_made")}));
    EXPECT_EQ(log_messages(), (std::vector<std::string>{"Creating restore point…",
                                                        "⚠ No restore point was made — Windows added no restore point to "
                                                        "its list.",
                                                        "Batch stopped — no restore point"}));
    // Nothing applied: the only change is the creation script's own (no wait between points).
    Dump after = registry();
    // Does two jobs: the count of 1 shows that the creation script wrote this value, and erasing
    // it lets the rest of the dump be compared with the one from before.
    ASSERT_EQ(after.erase("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SystemRestore\\:"
                          "SystemRestorePointCreationFrequency"),
              1u);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(scripts_run().empty());
    EXPECT_TRUE(tweaks::applied_tweak_ids().empty());
    EXPECT_FALSE(restore_point_recorded());

    const std::size_t events_before = events_.events().size();
    EXPECT_EQ(apply(items({"alpha", "beta"}), "skip"),
              answer("done", Json::parse(R"([["alpha", null], ["beta", null]])"), Json::array(), 2, 0, point("skipped")));
    const std::vector<Json> all = events_.events();
    for (std::size_t i = events_before; i < all.size(); ++i) EXPECT_NE(all[i]["event"], "restore-point") << i;
    const auto log = log_messages();
    // The stopped batch left three lines, so the new ones start at index 3. The choice to go on
    // without a point is itself logged.
    EXPECT_EQ(std::vector<std::string>(log.begin() + 3, log.end()),
              (std::vector<std::string>{"Going on without a restore point", "Applying 2 tweaks…", "✓ Alpha", "✓ Beta",
                                        "Complete"}));
    // alpha runs no script, so beta's is the only one here.
    EXPECT_EQ(scripts_run(), std::vector<std::string>{"Set-Beta 1"});
    EXPECT_FALSE(restore_point_recorded()) << "the next batch tries again";
}

TEST_F(ApplySelectionTest, AFailedCreationScriptIsReportedAndTheBatchGoesOn) {
    // The real stand-in for everything but the creation of the point.
    use_powershell_script("case \"$*\" in *Checkpoint-Computer*) echo 'Checkpoint-Computer : The service cannot be "
                          "started.' >&2; exit 1;; esac\nexec '" +
                          stand_in_path().string() + "' \"$@\"");
    const Json answered = apply(items({"alpha"}));

    // The step's name, the exit code and what the script wrote to its error output, with the line
    // break that echo added. The reply and the event carry this text, while the log has a fixed
    // sentence.
    const Json reason = "[restore_point] exit 1: Checkpoint-Computer : The service cannot be started.\n";
    EXPECT_EQ(answered, answer("done", Json::parse(R"([["alpha", null]])"), Json::array(), 1, 0, point("failed", reason)));
    EXPECT_EQ(events_named({"restore-point", "tweak-progress"}),
              (std::vector<Json>{restore_event("creating"), restore_event("failed", reason),
                                 progress("alpha", 0, 1, "applying"), progress("alpha", 0, 1, "done")}));
    EXPECT_EQ(log_messages(), (std::vector<std::string>{"Creating restore point…",
                                                        "⚠ Restore point failed — run as Administrator and try again",
                                                        "Applying 1 tweaks…", "✓ Alpha", "Complete"}));
    EXPECT_FALSE(restore_point_recorded());
}

TEST_F(ApplySelectionTest, NothingLeftAfterTheSkipsRunsAndLogsNothing) {
    // The skips are worked out before the restore point step, so with nothing left that step is
    // not reached: restore_point is null rather than an object with a status.
    EXPECT_EQ(apply(Json::parse(R"([{"id": "hidden"}, {"id": "gpu"}, {"id": "ghost"}])")),
              answer("nothing", Json::array(), Json::array({skip("hidden", "this Korvane's catalogue has no such tweak"),
                                                            skip("gpu", "not compatible with this PC: it needs an NVIDIA graphics card"),
                                                            skip("ghost", "this Korvane's catalogue has no such tweak")}),
                     0, 0, nullptr));
    EXPECT_TRUE(events_.events().empty());
    EXPECT_TRUE(activity_log::load_log().empty());
    EXPECT_EQ(restore_points_listed(), 0u) << "no point is made for nothing";
}

// The log is the record, not the work: a log that cannot be written is named in the answer and
// the batch still runs.
TEST_F(ApplySelectionTest, ALogThatCannotBeWrittenIsNamedAndTheBatchStillRuns) {
    const auto log_file = sim_root() / "Users/Me/AppData/Roaming/Korvane/audit-log.json";
    std::filesystem::create_directories(log_file);  // a folder where the file should be
    const Json answered = apply(items({"alpha"}), "skip");
    EXPECT_EQ(answered["outcome"], "done");
    EXPECT_EQ(answered["results"], Json::parse(R"([["alpha", null]])"));
    // get<std::string>() throws on a value of another type, so the type is checked first with an
    // assertion that ends the test.
    ASSERT_TRUE(answered["log_error"].is_string()) << answered.dump();
    // The message is about reading although the batch only adds lines: the stored log is read
    // before it is written.
    EXPECT_TRUE(answered["log_error"].get<std::string>().starts_with("Cannot read the activity log: "))
        << answered["log_error"];
    EXPECT_EQ(tweaks::applied_tweak_ids(), std::vector<std::string>{"alpha"});
    EXPECT_TRUE(events_named({"activity-log"}).empty()) << "nothing was written to tell";
}

// A dry run answers the plan, with the option each entry would apply, and changes nothing.
TEST_F(ApplySelectionTest, DryRunAnswersThePlanAndChangesNothing) {
    const Dump before = registry();
    // region is asked for twice, first without an option. The first request wins: the plan has it
    // once, with us, and the later uk is dropped without a mention among the skips.
    const Reply plan = call("apply_tweaks_batch", Json{{"items", Json::parse(R"([{"id": "region"}, {"id": "beta"},
        {"id": "layout", "option": "uk"}, {"id": "first"}, {"id": "gpu"}, {"id": "region", "option": "uk"}])")},
                                                       {"dryRun", true}});
    ASSERT_TRUE(plan) << plan.error();
    // As in a real run, "first" moves to the front and the others keep the order asked. The reply
    // has just these three fields, with no results, counts or restore point.
    EXPECT_EQ(*plan, Json::parse(R"({"outcome": "planned",
        "planned": [{"id": "first", "option": null}, {"id": "region", "option": "us"}, {"id": "beta", "option": null},
                    {"id": "layout", "option": "uk"}],
        "skipped": [{"id": "gpu", "reason": "not compatible with this PC: it needs an NVIDIA graphics card"}]})"));
    EXPECT_EQ(registry(), before);
    EXPECT_TRUE(events_.events().empty());
    EXPECT_TRUE(activity_log::load_log().empty());
    EXPECT_TRUE(scripts_run().empty());
    EXPECT_FALSE(restore_point_recorded());
    EXPECT_EQ(restore_points_listed(), 0u);
}

}  // namespace
}  // namespace korvane::services::tweak_workflow
