#include "tweaks/tweak_procedures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/tweak_engine_fixture.h"
#include "tweaks/applied_state.h"

namespace korvane::tweaks {
namespace {

using testing::TweakEngineTest;

bool is_applied(const std::string& tweak_id) {
    const auto ids = applied_tweak_ids();
    return std::find(ids.begin(), ids.end(), tweak_id) != ids.end();
}

TEST(PrepareScriptTest, ReplacesExplorerRestartsOnlyWhenDeferredAndDeclared) {
    const std::string long_form(kLongExplorerRestart), short_form(kShortExplorerRestart), notice(kExplorerRestartDeferred);
    struct Case {
        std::string script;
        bool needs;
        bool defer;
        std::string expected;
    };
    const Case cases[] = {
        {"A; " + long_form + "; B", true, true, "A; " + notice + "; B"},
        {short_form + "\n" + short_form, true, true, notice + "\n" + notice},
        {long_form + "\n" + short_form, true, true, notice + "\n" + notice},
        {long_form, true, false, long_form},
        {long_form, false, true, long_form},
        {"Stop-Process -Name explorer", true, true, "Stop-Process -Name explorer"},
    };
    for (const Case& c : cases) EXPECT_EQ(prepare_script(c.script, c.needs, c.defer), c.expected) << c.script;
}

TEST(ScriptTimeoutTest, ZeroIsRaisedToOneAndAbsenceMeansThreeMinutes) {
    for (const auto& [given, expected] : {std::pair<std::optional<std::uint64_t>, std::uint64_t>{0, 1}, {30, 30},
                                          {std::nullopt, 180}, {100000, 100000}}) {
        TweakDef def;
        def.script_timeout_secs = given;
        EXPECT_EQ(script_timeout_secs(def), expected);
    }
}

TEST_F(TweakEngineTest, ApplyStopsAtTheFirstRegistryFailureAndRecordsNothing) {
    const std::string tweak = id("three-values");
    TweakDef def;
    def.registry = {entry("first", "1"), entry("second", "2"), entry("third", "3")};
    def.registry[1].path = "HKXX:\\Software\\Nowhere";
    def.apply_script = "fake:exit=0";
    const auto applied = apply_tweak(tweak, def, false);
    ASSERT_FALSE(applied.ok());
    EXPECT_EQ(applied.error(), "[" + tweak + "] registry: Unknown hive in: HKXX:\\Software\\Nowhere");
    EXPECT_EQ(dword(base(), "first"), 1u);
    EXPECT_FALSE(dword(base(), "third").has_value());
    EXPECT_TRUE(powershell_.runs().empty()) << "no script runs after a registry failure";
    EXPECT_FALSE(is_applied(tweak));
}

TEST_F(TweakEngineTest, FailingApplyScriptKeepsValuesAndRecordsNothing) {
    const std::string tweak = id("script-fails");
    TweakDef def;
    def.registry = {entry("kept", "7")};
    def.apply_script = "fake:stderr=boom\nfake:exit=3";
    const auto applied = apply_tweak(tweak, def, false);
    ASSERT_FALSE(applied.ok());
    EXPECT_EQ(applied.error(), "[" + tweak + "] exit 3: boom");
    EXPECT_EQ(dword(base(), "kept"), 7u);
    EXPECT_FALSE(is_applied(tweak));
}

TEST_F(TweakEngineTest, ApplyRecordsMarkerAndVersionThenUndoPutsBackAndForgets) {
    const std::string tweak = id("versioned");
    TweakDef def;
    def.registry = {entry("removed", "5"), entry("restored", "1", "DWord", "1440")};
    def.definition_version = 3;
    def.apply_script = "";
    ASSERT_TRUE(apply_tweak(tweak, def, false).ok());
    EXPECT_TRUE(powershell_.runs().empty()) << "an empty script runs nothing";
    EXPECT_EQ(dword("Software\\Korvane\\Applied", tweak), 1u);
    EXPECT_EQ(dword("Software\\Korvane\\AppliedVersion", tweak), 3u);

    def.undo_script = "fake:stdout=ok";
    ASSERT_TRUE(undo_tweak(tweak, def, false).ok());
    EXPECT_FALSE(read(platform::registry::Hive::CurrentUser, base(), "removed").ok());
    EXPECT_EQ(dword(base(), "restored"), 1440u);
    EXPECT_EQ(powershell_.scripts(), std::vector<std::string>{"fake:stdout=ok"});
    EXPECT_FALSE(is_applied(tweak));
    EXPECT_EQ(stale_tweak_ids({{tweak, 1}}), std::vector<std::string>{tweak}) << "version reads as 0 after undo";

    EXPECT_TRUE(undo_tweak(tweak, def, false).ok()) << "undo of a value already gone succeeds";
}

TEST_F(TweakEngineTest, FailedUndoKeepsTheTweakApplied) {
    const std::string tweak = id("undo-fails");
    TweakDef def;
    def.registry = {entry("v", "1", "DWord", "not-a-number")};
    ASSERT_TRUE(apply_tweak(tweak, def, false).ok());
    const auto undone = undo_tweak(tweak, def, false);
    ASSERT_FALSE(undone.ok());
    EXPECT_EQ(undone.error(), "[" + tweak + "] registry restore: Bad DWord: not-a-number");
    EXPECT_TRUE(is_applied(tweak));
}

TEST_F(TweakEngineTest, DeferralRewritesTheScriptThatRuns) {
    const std::string tweak = id("explorer");
    TweakDef def;
    def.needs_explorer_restart = true;
    def.apply_script = "Set-Thing\n" + std::string(kLongExplorerRestart);
    ASSERT_TRUE(apply_tweak(tweak, def, false).ok());
    ASSERT_TRUE(apply_tweak(tweak, def, true).ok());
    const auto runs = powershell_.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]["script"], *def.apply_script);
    EXPECT_EQ(runs[1]["script"], "Set-Thing\n" + std::string(kExplorerRestartDeferred));
    EXPECT_EQ(runs[0]["args"], Json({"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                                     *def.apply_script}));
}

}  // namespace
}  // namespace korvane::tweaks
