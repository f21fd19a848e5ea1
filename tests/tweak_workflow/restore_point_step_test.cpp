// Whether Windows made the restore point, read from its listings before and after the creation
// script, and the log line of each outcome.
#include "services/tweak_workflow/restore_point_step.h"

#include <gtest/gtest.h>

namespace korvane::services::tweak_workflow {
namespace {

using Points = std::set<std::uint64_t>;

// Each row gives compare_listings the list before, the list after and the script's output. Only a
// number that is in the later list and not in the earlier one counts as a new point: {1, 2} then
// {1, 2, 3} is Made because of 3, while {1, 2} then {2} is NotMade although the two lists differ.
TEST(CompareListingsTest, MadeOnlyWhenTheListAfterHoldsANewPoint) {
    // A listing can also be text instead of a set of numbers. This text stands for an empty list,
    // not a failure: with it before and {7} after, the answer is Made, whereas a timeout text in
    // the same place gives NotMade.
    constexpr std::string_view kEmpty = "No restore points returned. Make sure Korvane is running as Administrator.";
    constexpr std::string_view kTooSoon =
        "WARNING: A new system restore point cannot be created because one has already been created within the past "
        "1440 minutes.";
    struct Case {
        const char* name;
        Listing before;
        Listing after;
        std::string output;
        RestorePointStatus status;
        std::optional<std::string> reason;
    };
    // The NotMade rows also fix which reason wins. Script output comes first, trimmed, then the
    // text of a failed listing. Output of only " \r\n" trims to nothing, so the reason stays unset
    // instead of becoming an empty string.
    const Case cases[] = {
        {"a new number", Points{1, 2}, Points{1, 2, 3}, "", RestorePointStatus::Made, std::nullopt},
        {"the first point", std::string(kEmpty), Points{7}, "", RestorePointStatus::Made, std::nullopt},
        // System Restore was off (the listing failed in PowerShell); the script turned it on.
        {"the first point after a listing PowerShell refused", std::string("PowerShell error: Get-ComputerRestorePoint"),
         Points{1}, "", RestorePointStatus::Made, std::nullopt},
        {"a new point whatever the script printed", Points{1}, Points{1, 2}, "some text", RestorePointStatus::Made,
         std::nullopt},
        {"an old point gone and none new", Points{1, 2}, Points{2}, "", RestorePointStatus::NotMade, std::nullopt},
        {"nothing new, nothing said", Points{1, 2}, Points{1, 2}, " \r\n", RestorePointStatus::NotMade, std::nullopt},
        {"still none listed", std::string(kEmpty), std::string(kEmpty), "", RestorePointStatus::NotMade, std::nullopt},
        {"nothing new, what the script said trimmed", Points{1}, Points{1}, "  " + std::string(kTooSoon) + "\r\n",
         RestorePointStatus::NotMade, std::string(kTooSoon)},
        {"what the script said comes before a failed listing", Points{1}, std::string("Parse error: x"), "said",
         RestorePointStatus::NotMade, "said"},
        {"the listing after failed", Points{1}, std::string("[restore_points] timed out after 180 seconds"), "",
         RestorePointStatus::NotMade, "[restore_points] timed out after 180 seconds"},
        // Without the list before, a point listed after may be an old one.
        {"the listing before failed", std::string("[restore_points] timed out after 180 seconds"), Points{1}, "",
         RestorePointStatus::NotMade, "The restore points could not be listed before: [restore_points] timed out after 180 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RestorePointOutcome outcome = compare_listings(c.before, c.after, c.output);
        // Comparing the words lets a failing row print a readable status, which the bare enum
        // value would not.
        EXPECT_EQ(status_word(outcome.status), status_word(c.status));
        EXPECT_EQ(outcome.reason, c.reason);
    }
}

TEST(RestorePointOutcomeTest, EachOutcomeHasItsWordAndLogLine) {
    struct Case {
        RestorePointOutcome outcome;
        const char* word;
        const char* line;
    };
    // Only NotMade puts its reason into the log line, with a stock sentence when there is none.
    // Failed carries a reason too, but its line is fixed advice, and Recorded and Skipped give an
    // empty line.
    const Case cases[] = {
        {{RestorePointStatus::Made, std::nullopt}, "made", "✓ Restore point created"},
        {{RestorePointStatus::NotMade, "Too soon."}, "not_made", "⚠ No restore point was made — Too soon."},
        {{RestorePointStatus::NotMade, std::nullopt}, "not_made",
         "⚠ No restore point was made — Windows added no restore point to its list."},
        {{RestorePointStatus::Failed, "[restore_point] exit 1: "}, "failed",
         "⚠ Restore point failed — run as Administrator and try again"},
        {{RestorePointStatus::NotElevated, std::nullopt}, "not_elevated",
         "⚠ Restore point skipped — run Korvane as Administrator to enable this"},
        {{RestorePointStatus::Recorded, std::nullopt}, "recorded", ""},
        {{RestorePointStatus::Skipped, std::nullopt}, "skipped", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const Json json = outcome_json(c.outcome);
        // The reason key has to be there even without a reason, as JSON null. Both arms of the
        // conditional are wrapped in Json so that they share one type.
        EXPECT_EQ(json, (Json{{"status", c.word}, {"reason", c.outcome.reason ? Json(*c.outcome.reason) : Json(nullptr)}}));
        EXPECT_EQ(outcome_line(c.outcome), c.line);
        // The command line words the batch answer's outcome the same way.
        EXPECT_EQ(outcome_line(json), c.line);
    }
    // A null outcome is what an undo batch answers under restore_point, so it must give an empty
    // line, and so must a status word outside the known ones.
    EXPECT_EQ(outcome_line(Json(nullptr)), "");
    EXPECT_EQ(outcome_line(Json{{"status", "exploded"}, {"reason", "x"}}), "");
}

}  // namespace
}  // namespace korvane::services::tweak_workflow
