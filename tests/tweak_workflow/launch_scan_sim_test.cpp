// The launch's one question on a simulated machine: launch_scan answers what the chain of
// get_applied_tweaks, restore_deprecated_tweaks, get_stale_tweaks and check_drift answered, each
// in its place, and logs the same lines.
#include <gtest/gtest.h>

#include "tests/tweak_workflow/workflow_fixture.h"
#include "tweaks/applied_state.h"
#include "tweaks/tweak_procedures.h"

namespace korvane::services::tweak_workflow {
namespace {

using testing::WorkflowTest;
namespace reg = platform::registry;

class LaunchScanTest : public WorkflowTest {
protected:
    // alpha   applied, as it was set                 layout  applied with uk, as it was set
    // beta    applied under definition 1, now 2      mono    applied, its value deleted since
    // old     deprecated, restored automatically     sticky  the same, but its restore fails, and
    //                                                        the catalogue versions it (never recorded)
    void SetUp() override {
        WorkflowTest::SetUp();
        catalogue_ = testing::workflow_catalogue();
        catalogue_["beta"]["definition_version"] = 1u;
        testing::install_catalogue(catalogue_);
        for (const char* id : {"alpha", "beta", "mono"}) ASSERT_TRUE(call("apply_tweak", Json{{"tweakId", id}})) << id;
        ASSERT_TRUE(call("apply_tweak", Json{{"tweakId", "layout"}, {"option", "uk"}}));
        apply_before_deprecation();

        catalogue_["beta"]["definition_version"] = 2u;
        catalogue_["sticky"]["deprecated"] = true;
        catalogue_["sticky"]["auto_restore_deprecated"] = true;
        catalogue_["sticky"]["definition_version"] = 1u;
        testing::install_catalogue(catalogue_, 2);
        ASSERT_TRUE(reg::Key::open(reg::Hive::CurrentUser, "Software\\KorvaneWorkflow", reg::Access::Write)
                        ->delete_value("Mono"));
        ASSERT_TRUE(call("clear_log"));
    }

    // old and sticky, as applied by a version that still offered them.
    static void apply_before_deprecation() {
        tweaks::TweakDef old;
        old.registry = {{std::string(testing::kUserKey), "Old", "1", "DWord", "<RemoveEntry>"}};
        tweaks::TweakDef sticky;
        sticky.registry = {{std::string(testing::kUserKey), "Sticky", "1", "DWord", "five"}};
        ASSERT_TRUE(tweaks::apply_tweak("old", old, tweaks::ExplorerRestart::AfterScript));
        ASSERT_TRUE(tweaks::apply_tweak("sticky", sticky, tweaks::ExplorerRestart::AfterScript));
    }

    // The page's chain before launch_scan: its answers in launch_scan's shape.
    Json old_chain() {
        Json answer = Json::object();
        const Reply deprecated = call("restore_deprecated_tweaks");
        EXPECT_TRUE(deprecated) << deprecated.error();
        const Reply applied = call("get_applied_tweaks");
        EXPECT_TRUE(applied) << applied.error();
        answer["applied"] = *applied;
        Json versioned = Json::array();
        Json rest = Json::array();
        for (const Json& id : *applied) {
            const bool set_aside = std::any_of(deprecated->begin(), deprecated->end(),
                                               [&id](const Json& record) { return record["id"] == id; });
            if (set_aside) continue;
            if (catalogue_[id.get<std::string>()].contains("definition_version")) versioned.push_back(Json{{"id", id}});
            rest.push_back(id);
        }
        const Reply stale = call("get_stale_tweaks", Json{{"items", versioned}});
        EXPECT_TRUE(stale) << stale.error();
        Json items = Json::array();
        for (const Json& id : rest) {
            if (std::find(stale->begin(), stale->end(), id) != stale->end()) continue;
            Json item{{"id", id}};
            if (id == "layout") item["option"] = "uk";  // the page's record of the option applied
            items.push_back(std::move(item));
        }
        const Reply drift = call("check_drift", Json{{"items", items}, {"logChanges", true}});
        EXPECT_TRUE(drift) << drift.error();
        answer["options"] = Json{{"layout", "uk"}};
        answer["deprecated"] = *deprecated;
        answer["stale"] = *stale;
        answer["drift"] = *drift;
        return answer;
    }

    Json catalogue_;
};

TEST_F(LaunchScanTest, AnswersEachQuestionInItsPlaceAndLogsAsTheChainDid) {
    const Reply scanned = call("launch_scan");
    ASSERT_TRUE(scanned) << scanned.error();
    const Json& scan = *scanned;
    ASSERT_EQ(scan.size(), 5u) << scan.dump();
    EXPECT_EQ(scan["applied"], Json::parse(R"(["alpha", "beta", "mono", "layout", "sticky"])"))
        << "old is no longer applied; sticky's restore failed, so it still is";
    EXPECT_EQ(scan["options"], (Json{{"layout", "uk"}}));
    ASSERT_EQ(scan["deprecated"].size(), 2u) << scan["deprecated"].dump();
    EXPECT_EQ(scan["deprecated"][0], (Json{{"id", "old"}, {"error", nullptr}, {"left_alone", Json::array()}}));
    EXPECT_EQ(scan["deprecated"][1]["id"], "sticky");
    EXPECT_TRUE(scan["deprecated"][1]["error"].is_string());
    EXPECT_EQ(scan["stale"], Json::array({"beta"})) << "sticky is the deprecated restore's, not offered again";
    ASSERT_EQ(scan["drift"].size(), 1u) << scan["drift"].dump();
    EXPECT_EQ(scan["drift"][0]["id"], "mono") << "layout is held to uk, the option it was applied with";
    EXPECT_EQ(scan["drift"][0]["values"][0]["current"], nullptr);
    const std::vector<std::string> lines = {"Deprecated tweak restored to default: Old", "Deprecated restore failed: Sticky",
                                            "⚠ Changed back by Windows: Mono"};
    EXPECT_EQ(log_messages(), lines);
    EXPECT_EQ(user_value("Old"), std::nullopt);
    EXPECT_EQ(events_named({"activity-log"}).back()["payload"], (Json{{"lines", activity_log::load_log()}}));

    // The same machine again (its records in the same order), through the chain of single questions.
    tweaks::forget_applied("sticky");
    apply_before_deprecation();
    ASSERT_TRUE(call("clear_log"));
    EXPECT_EQ(old_chain(), scan);
    EXPECT_EQ(log_messages(), lines);
}

TEST_F(LaunchScanTest, AMachineWithNothingAppliedAnswersEmptyAndLogsNothing) {
    for (const char* id : {"alpha", "beta", "mono", "layout", "old", "sticky"}) tweaks::forget_applied(id);
    ASSERT_TRUE(tweaks::applied_tweak_ids().empty());
    const std::size_t sent = events_.events().size();

    EXPECT_EQ(call("launch_scan").value(), Json::parse(R"({"applied": [], "options": {}, "deprecated": [], "stale": [],
                                                           "drift": []})"));
    EXPECT_TRUE(activity_log::load_log().empty());
    EXPECT_EQ(events_.events().size(), sent);
}

}  // namespace
}  // namespace korvane::services::tweak_workflow
