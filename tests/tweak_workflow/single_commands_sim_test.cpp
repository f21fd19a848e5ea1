// The one-tweak commands and the launch's questions on a simulated machine: each names a tweak by
// id, the core writes its log lines, and an id the catalogue cannot resolve is refused before
// anything runs or is logged.
#include <gtest/gtest.h>

#include "tests/tweak_workflow/workflow_fixture.h"
#include "tweaks/applied_state.h"
#include "tweaks/tweak_procedures.h"

namespace korvane::services::tweak_workflow {
namespace {

using testing::WorkflowTest;

// Adds nothing to the fixture and only gives these tests their own suite name. Every test starts
// from the fixture's SetUp: an elevated machine with an AMD card and the small workflow catalogue
// installed.
class SingleCommandTest : public WorkflowTest {};

// The rows share one machine and build on each other: an undo or a restore needs the apply in an
// earlier row, so reordering them changes what they test.
TEST_F(SingleCommandTest, EachCommandAnswersAndLogsItsOutcome) {
    struct Step {
        const char* command;
        Json args;
        std::optional<std::string> answer;  // nothing: refused
        std::vector<std::string> lines;
    };
    // The two refusals come from the catalogue's data. "broken" has the Value "five" for a DWord,
    // so its apply fails. "sticky" has a valid Value but the OriginalValue "five", so it applies
    // and then cannot be undone.
    const Step steps[] = {
        {"apply_tweak", Json{{"tweakId", "alpha"}}, "alpha: applied", {"→ Alpha", "✓ Alpha"}},
        {"apply_tweak", Json{{"tweakId", "broken"}}, std::nullopt, {"→ Broken", "✗ Broken: Failed to apply"}},
        {"undo_tweak", Json{{"tweakId", "alpha"}}, "alpha: undone", {"↩ Alpha", "✓ Undone: Alpha"}},
        {"apply_tweak", Json{{"tweakId", "sticky"}}, "sticky: applied", {"→ Sticky", "✓ Sticky"}},
        {"undo_tweak", Json{{"tweakId", "sticky"}}, std::nullopt, {"↩ Sticky", "✗ Sticky: Failed to undo"}},
        {"apply_tweak", Json{{"tweakId", "machine"}}, "machine: applied", {"→ Machine-wide", "✓ Machine-wide"}},
        {"restore_previous_values", Json{{"tweakId", "machine"}}, "machine: restored",
         {"↩ Machine-wide (previous values)", "✓ Previous values restored: Machine-wide"}},
        // A hidden entry is the page's own to run one at a time (the batch leaves it out).
        {"apply_tweak", Json{{"tweakId", "hidden"}}, "hidden: applied", {"→ Hidden", "✓ Hidden"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.args.dump());
        // The log grows from row to row, so its length before the call marks where this row's own
        // lines begin. log_messages puts the oldest first, which leaves the new lines at the end.
        const std::size_t logged = activity_log::load_log().size();
        const Reply reply = call(step.command, step.args);
        if (step.answer) {
            ASSERT_TRUE(reply) << reply.error();
            EXPECT_EQ(*reply, *step.answer);
        } else {
            ASSERT_FALSE(reply);
            EXPECT_TRUE(reply.error().starts_with("[" + step.args["tweakId"].get<std::string>() + "] ")) << reply.error();
        }
        const auto log = log_messages();
        // This must stop the test on a mismatch, because the slice below starts at index `logged`
        // and would run past the end of a shorter log. It also catches lines a command should not
        // have written.
        ASSERT_EQ(log.size(), logged + step.lines.size());
        EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(logged), log.end()), step.lines);
    }
    EXPECT_EQ(user_value("Alpha"), std::nullopt);
    // Sticky is still listed because its undo failed, and hidden because nothing undid it. Broken
    // never got in, while alpha and machine left through their undo and restore.
    EXPECT_EQ(tweaks::applied_tweak_ids(), (std::vector<std::string>{"sticky", "hidden"}));
    // The page hears the log as it stands.
    EXPECT_EQ(events_named({"activity-log"}).back()["payload"], (Json{{"lines", activity_log::load_log()}}));
}

// Another account elevated Korvane and the signed-in user's Explorer could not be restarted: the
// tweak is applied, and its answer and the log say that its change shows at the next sign-in.
TEST_F(SingleCommandTest, AnExplorerRestartThatDidNotHappenIsSaidWithTheTweak) {
    // The entry is added to a copy of the fixture's catalogue because none of the standard entries
    // has a script that restarts Explorer.
    Json catalogue = testing::workflow_catalogue();
    catalogue["shell"] = Json{{"name", "Shell"},
                              {"registry", Json::array({testing::workflow_value(testing::kUserKey, "Shell", "1")})},
                              {"apply_script", "Set-Shell 1; Stop-Process -Name explorer -Force; Start-Process explorer"}};
    testing::install_catalogue(catalogue);
    const std::string refused = "Explorer cannot be ended: Access is denied.";
    // The first hook makes the Explorer restart fail with the given text, and the second passes
    // the platform's own session_users. The object has to stay in scope until the command below
    // has run.
    const tweaks::ScopedSessionHooks hooks(
        {[refused] { return Result<void, std::string>(fail(refused)); }, platform::session_users});

    const Reply reply = call("apply_tweak", Json{{"tweakId", "shell"}});
    ASSERT_TRUE(reply) << reply.error();
    const std::string warning = tweaks::explorer_not_restarted_text(refused);
    EXPECT_EQ(*reply, "shell: applied. ⚠ " + warning);
    const auto log = log_messages();
    // The slice below steps back two lines from the end, so a shorter log must stop the test here.
    ASSERT_GE(log.size(), 2u);
    // The success line comes first and the warning follows as a line of its own, naming the tweak
    // again.
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()), (std::vector<std::string>{"✓ Shell", "⚠ Shell: " + warning}));
    EXPECT_EQ(tweaks::applied_tweak_ids(), std::vector<std::string>{"shell"});
}

// Without administrator rights the machine-wide value cannot be deleted: the restore must say so
// and keep the tweak applied, not report the value put back while it stays as the tweak set it.
TEST_F(SingleCommandTest, ARestoreThatCannotDeleteTheValueFailsAndKeepsTheTweakApplied) {
    // The apply has to come before the rights are dropped, since it writes under HKLM itself. Only
    // the restore is meant to meet the refusal.
    ASSERT_TRUE(call("apply_tweak", Json{{"tweakId", "machine"}}));
    write_machine_json(R"({"elevated": false})");
    const Reply restored = call("restore_previous_values", Json{{"tweakId", "machine"}});
    // The streamed value is read only when the expectation fails, which is exactly when the reply
    // holds a value.
    EXPECT_FALSE(restored) << *restored;
    // EXPECT_FALSE lets the test go on after a failure, so the error is read only if there is one.
    if (!restored) {
        EXPECT_NE(restored.error().find("Access is denied. (os error 5)"), std::string::npos) << restored.error();
    }
    EXPECT_TRUE(read(platform::registry::Hive::LocalMachine, "SOFTWARE\\KorvaneWorkflow", "Machine").ok())
        << "the value the tweak set is still there";
    const auto log = log_messages();
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"↩ Machine-wide (previous values)", "✗ Machine-wide: Failed to restore previous values"}));
    EXPECT_EQ(tweaks::applied_tweak_ids(), std::vector<std::string>{"machine"});
}

// Covers both kinds of option: layout's options differ in registry values, region's in scripts.
// The undo calls name no option, so the core has to find "uk" in what it recorded at apply time.
// Falling back to the first option would leave "Undo-Region us" in the journal.
TEST_F(SingleCommandTest, AnOptionAppliedAloneIsUndoneWithThatOption) {
    ASSERT_EQ(call("apply_tweak", Json{{"tweakId", "layout"}, {"option", "uk"}}).value(), "layout: applied");
    ASSERT_EQ(call("apply_tweak", Json{{"tweakId", "region"}, {"option", "uk"}}).value(), "region: applied");
    EXPECT_EQ(tweaks::applied_options(), (std::map<std::string, std::string>{{"layout", "uk"}, {"region", "uk"}}));
    ASSERT_TRUE(user_value("Layout").has_value());
    EXPECT_EQ(call("undo_tweak", Json{{"tweakId", "layout"}}).value(), "layout: undone");
    EXPECT_EQ(call("undo_tweak", Json{{"tweakId", "region"}}).value(), "region: undone");
    EXPECT_EQ(user_value("Layout"), std::nullopt) << "the uk option's value was taken back";
    // Layout has no scripts, so the journal holds only region's pair.
    EXPECT_EQ(scripts_run(), (std::vector<std::string>{"Set-Region uk", "Undo-Region uk"}));
    // Log lines name the entry, not the option.
    EXPECT_EQ(log_messages(), (std::vector<std::string>{"→ Layout", "✓ Layout", "→ Region", "✓ Region", "↩ Layout",
                                                        "✓ Undone: Layout", "↩ Region", "✓ Undone: Region"}));
}

TEST_F(SingleCommandTest, AnIdTheCatalogueCannotResolveRunsAndLogsNothing) {
    // The whole simulated registry is compared, so a write under any key would show, not only one
    // under the workflow's own keys.
    const Dump before = registry();
    struct Case {
        const char* command;
        Json args;
        std::string error;
    };
    // Three kinds of refusal: an id that is not in the catalogue, an unknown option of an entry
    // that has options, and an option for an entry that has none. The second lists the valid
    // choices.
    const Case cases[] = {
        {"apply_tweak", Json{{"tweakId", "ghost"}}, "Korvane's catalogue has no tweak \"ghost\""},
        {"apply_tweak", Json{{"tweakId", "region"}, {"option", "fr"}}, "region: it has no option \"fr\" (its options: us, uk)"},
        {"apply_tweak", Json{{"tweakId", "alpha"}, {"option", "uk"}}, "alpha: it has no options, so \"uk\" cannot be chosen"},
        {"undo_tweak", Json{{"tweakId", "ghost"}}, "Korvane's catalogue has no tweak \"ghost\""},
        {"restore_previous_values", Json{{"tweakId", "ghost"}}, "Korvane's catalogue has no tweak \"ghost\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        const Reply reply = call(c.command, c.args);
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error(), c.error);
    }
    EXPECT_EQ(registry(), before);
    EXPECT_TRUE(scripts_run().empty());
    EXPECT_TRUE(events_.events().empty());
    EXPECT_TRUE(activity_log::load_log().empty());
}

TEST_F(SingleCommandTest, DeprecatedTweaksAreRestoredAtLaunchWithALinePerTweak) {
    // Applied before the entry was deprecated; sticky's undo fails.
    tweaks::TweakDef old;
    old.registry = {{std::string(testing::kUserKey), "Old", "1", "DWord", "<RemoveEntry>"}};
    tweaks::TweakDef sticky;
    // "1" can be written as a DWord but "five" cannot be put back as one, so the apply works and
    // the later restore fails.
    sticky.registry = {{std::string(testing::kUserKey), "Sticky", "1", "DWord", "five"}};
    // These go straight to the tweaks layer instead of through a command, so the log holds only
    // the two restore lines checked below.
    ASSERT_TRUE(tweaks::apply_tweak("old", old, tweaks::ExplorerRestart::AfterScript));
    ASSERT_TRUE(tweaks::apply_tweak("sticky", sticky, tweaks::ExplorerRestart::AfterScript));
    // An empty definition records alpha as applied without writing any value, which is all this
    // test needs from it.
    ASSERT_TRUE(tweaks::apply_tweak("alpha", tweaks::TweakDef{}, tweaks::ExplorerRestart::AfterScript));
    Json catalogue = testing::workflow_catalogue();
    // The fixture's "old" entry already carries both flags. Sticky gets both here, so it is tried
    // as well, while alpha gets only the first and must be left applied.
    catalogue["sticky"]["deprecated"] = true;
    catalogue["sticky"]["auto_restore_deprecated"] = true;
    catalogue["alpha"]["deprecated"] = true;  // not marked for the automatic restore
    testing::install_catalogue(catalogue);

    const Reply restored = call("restore_deprecated_tweaks");
    ASSERT_TRUE(restored) << restored.error();
    // Stops here on a wrong size, because the lines below index both entries.
    ASSERT_EQ(restored->size(), 2u) << restored->dump();
    EXPECT_EQ((*restored)[0], (Json{{"id", "old"}, {"error", nullptr}, {"left_alone", Json::array()}}));
    EXPECT_EQ((*restored)[1]["id"], "sticky");
    EXPECT_TRUE((*restored)[1]["error"].is_string());
    EXPECT_EQ(log_messages(), (std::vector<std::string>{"Deprecated tweak restored to default: Old",
                                                        "Deprecated restore failed: Sticky"}));
    EXPECT_EQ(user_value("Old"), std::nullopt);
    // Old is gone because its restore worked. Sticky was applied before alpha yet is listed after
    // it, so this list is not in the order of application.
    EXPECT_EQ(tweaks::applied_tweak_ids(), (std::vector<std::string>{"alpha", "sticky"})) << "machine-wide first";
}

TEST_F(SingleCommandTest, TheLaunchQuestionsAnswerFromTheCatalogueInUse) {
    Json catalogue = testing::workflow_catalogue();
    catalogue["alpha"]["definition_version"] = 1u;
    catalogue["beta"]["definition_version"] = 1u;
    testing::install_catalogue(catalogue, 4);
    const Reply applied = call("apply_tweaks_batch", Json{{"items", items({"alpha", "beta", "mono"})}, {"restorePoint", "skip"}});
    ASSERT_TRUE(applied);
    ASSERT_EQ((*applied)["applied"], 3) << applied->dump();
    // Only alpha's definition moves on, from 1 to 2, after all three were applied under catalogue
    // version 4.
    catalogue["alpha"]["definition_version"] = 2u;
    testing::install_catalogue(catalogue, 5);

    // Alpha was applied at definition 1 and the catalogue now has 2, so it is stale. Beta is still
    // at 1, mono has no definition_version, and ghost is not in the catalogue; none of them is
    // reported, and ghost is no error.
    EXPECT_EQ(call("get_stale_tweaks", Json{{"items", items({"alpha", "beta", "mono", "ghost"})}}).value(),
              Json::array({"alpha"}));
    EXPECT_EQ(call("get_applied_tweaks").value(), Json::parse(R"(["alpha", "beta", "mono"])"));

    const Reply offered = call("get_catalogue");
    ASSERT_TRUE(offered) << offered.error();
    EXPECT_EQ((*offered)["version"], 5);
    EXPECT_EQ((*offered)["source"], "built-in");
    Json expected = catalogue;
    expected.erase("hidden");
    EXPECT_EQ((*offered)["tweaks"], expected) << "every entry but the hidden one, in catalogue order";
    // The batch above was told to skip the restore point, so none is on record.
    EXPECT_EQ(call("is_restore_point_recorded").value(), false);

    // Without lines in the log at this point, the check that clearing empties it would prove
    // nothing.
    ASSERT_FALSE(activity_log::load_log().empty());
    EXPECT_EQ(call("clear_log").value(), nullptr);
    EXPECT_TRUE(activity_log::load_log().empty());
    EXPECT_EQ(events_named({"activity-log"}).back()["payload"], (Json{{"lines", Json::array()}}));
}

}  // namespace
}  // namespace korvane::services::tweak_workflow
