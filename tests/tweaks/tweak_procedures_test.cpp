/*
 * Drives the tweak engine through apply, undo and restore, with the registry, PowerShell, the
 * session's accounts and the Explorer restart supplied by the TweakEngineTest fixture. A tweak
 * passes the per-user check, then its registry values are written in order, then its prepared
 * script runs, and only success is recorded as applied. A failure stops the rest but does not take
 * back what was already written. Lines starting with "fake:" in a script tell the fake PowerShell
 * how to answer. Tests set session_users_ or restart_answer_ before the call they are meant for,
 * and read powershell_ and explorer_restarts_ after it.
 */
#include "tweaks/tweak_procedures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/tweak_engine_fixture.h"
#include "tweaks/applied_state.h"

namespace korvane::tweaks {
namespace {

using testing::TweakEngineTest;

// Asks the engine for the applied ids anew on each call, so it can be used before and after a
// change.
bool is_applied(const std::string& tweak_id) {
    const auto ids = applied_tweak_ids();
    return std::find(ids.begin(), ids.end(), tweak_id) != ids.end();
}

// Restart commands inside a script are replaced by a marker text, and the result says whether the
// core must restart Explorer once the script has run.
TEST(PrepareScriptTest, TakesEveryExplorerRestartOutOfTheScript) {
    // Copied into std::string so that the cases can join them with plus signs.
    const std::string long_form(kLongExplorerRestart), short_form(kShortExplorerRestart);
    const std::string deferred(kExplorerRestartDeferred), by_core(kExplorerRestartByCore);
    struct Case {
        std::string script;
        bool needs;
        bool defer;
        // The prepared text, then whether the core has to restart Explorer.
        PreparedScript expected;
    };
    // Deferring takes both flags: with defer set but the need not declared, the core still
    // restarts, since the batch would not know of it. Several commands in one script become
    // several markers but a single restart. Stopping Explorer by itself is not one of the two
    // known commands and stays in the script.
    const Case cases[] = {
        // Declared and deferred: the batch restarts Explorer at its end.
        {"A; " + long_form + "; B", true, true, {"A; " + deferred + "; B", false}},
        {short_form + "\n" + short_form, true, true, {deferred + "\n" + deferred, false}},
        {long_form + "\n" + short_form, true, true, {deferred + "\n" + deferred, false}},
        // Otherwise the core restarts it once the script has run, whether declared or not.
        {long_form, true, false, {by_core, true}},
        {long_form, false, true, {by_core, true}},
        {"A\n" + short_form + "\n" + long_form, false, false, {"A\n" + by_core + "\n" + by_core, true}},
        // Nothing to take out.
        {"Set-Thing", false, false, {"Set-Thing", false}},
        {"Stop-Process -Name explorer", true, true, {"Stop-Process -Name explorer", false}},
    };
    for (const Case& c : cases) EXPECT_EQ(prepare_script(c.script, c.needs, c.defer), c.expected) << c.script;
}

// Running under another account is a problem only for settings that belong to a user, because HKCU
// would then be the wrong person's. Three sessions are tried for each tweak: the same account, an
// unknown one and a different one.
TEST(PerUserRefusalTest, RefusesUserSettingsOnlyWhenAnotherAccountRunsKorvane) {
    // The fields are the account running Korvane, the signed-in account and whether the two are
    // the same.
    const platform::SessionUsers same{"PC\\Bob", "PC\\Bob", true, {}};
    const platform::SessionUsers elevated_by_admin{"PC\\Admin", "PC\\Bob", false, {}};
    const auto with_value = [](const char* path) {
        TweakDef def;
        def.registry = {RegEntry{path, "V", "1", "DWord", std::string(kRemoveEntry)}};
        return def;
    };
    // Puts the script in either place, since an undo script that touches the user's settings makes
    // the tweak per-user as well.
    const auto with_script = [](const char* script, bool undo = false) {
        TweakDef def;
        (undo ? def.undo_script : def.apply_script) = script;
        return def;
    };
    struct Case {
        const char* what;
        TweakDef def;
        bool per_user;
    };
    // Registry values are judged by their hive, short or long. Scripts are judged by the ways they
    // can name the user's hive: the drive in any case, the provider path or the .NET class.
    const Case cases[] = {
        {"HKCU value", with_value("HKCU:\\Software\\X"), true},
        {"HKEY_CURRENT_USER value", with_value("HKEY_CURRENT_USER\\Software\\X"), true},
        {"HKLM value", with_value("HKLM:\\SOFTWARE\\X"), false},
        {"script on HKCU:", with_script("Set-ItemProperty -Path 'hkcu:\\Software\\X' -Name V -Value 1"), true},
        {"undo script on Registry::HKEY_CURRENT_USER", with_script("Remove-Item Registry::HKEY_CURRENT_USER\\X", true), true},
        {"script on [Registry]::CurrentUser", with_script("[Microsoft.Win32.Registry]::CurrentUser.OpenSubKey('X')"), true},
        {"machine-wide script", with_script("powercfg /setactive SCHEME_MIN"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(changes_user_settings(c.def), c.per_user);
        EXPECT_EQ(per_user_refusal("t", c.def, same), std::nullopt);
        EXPECT_EQ(per_user_refusal("t", c.def, std::nullopt), std::nullopt) << "an unknown session refuses nothing";
        // The only session that can refuse, and it does so just for the per-user tweaks.
        EXPECT_EQ(per_user_refusal("t", c.def, elevated_by_admin).has_value(), c.per_user);
    }
    EXPECT_EQ(per_user_refusal("dark_mode", with_value("HKCU:\\Software\\X"), elevated_by_admin),
              "[dark_mode] per-user settings: Korvane is running as PC\\Admin, not as the signed-in user PC\\Bob, so "
              "this change would go to the wrong account. Sign in to Windows with an administrator account to make it.");
}

// The default is 180 seconds. There is no upper limit in this step: 100000 comes back unchanged.
TEST(ScriptTimeoutTest, ZeroIsRaisedToOneAndAbsenceMeansThreeMinutes) {
    // The first pair spells out the type and the braces after it are read as the same one.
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
    // Spoils the middle entry, so that the test can tell what came before the failure from what
    // came after.
    def.registry[1].path = "HKXX:\\Software\\Nowhere";
    def.apply_script = "fake:exit=0";
    const auto applied = apply_tweak(tweak, def, ExplorerRestart::AfterScript);
    ASSERT_FALSE(applied.ok());
    EXPECT_EQ(applied.error(), "[" + tweak + "] registry: Unknown hive in: HKXX:\\Software\\Nowhere");
    // The first value stays written: a failed apply does not roll back.
    EXPECT_EQ(dword(base(), "first"), 1u);
    EXPECT_FALSE(dword(base(), "third").has_value());
    EXPECT_TRUE(powershell_.runs().empty()) << "no script runs after a registry failure";
    EXPECT_FALSE(is_applied(tweak));
}

TEST_F(TweakEngineTest, FailingApplyScriptKeepsValuesAndRecordsNothing) {
    const std::string tweak = id("script-fails");
    TweakDef def;
    def.registry = {entry("kept", "7")};
    // The exit code and the error output together form the message below, "exit 3: boom".
    def.apply_script = "fake:stderr=boom\nfake:exit=3";
    const auto applied = apply_tweak(tweak, def, ExplorerRestart::AfterScript);
    ASSERT_FALSE(applied.ok());
    EXPECT_EQ(applied.error(), "[" + tweak + "] exit 3: boom");
    EXPECT_EQ(dword(base(), "kept"), 7u);
    EXPECT_FALSE(is_applied(tweak));
}

// Follows one tweak through its whole life: values written, marker and version recorded, values
// put back, record gone.
TEST_F(TweakEngineTest, ApplyRecordsMarkerAndVersionThenUndoPutsBackAndForgets) {
    const std::string tweak = id("versioned");
    TweakDef def;
    // The two ways of undoing: the first entry has no original value and is deleted, the second is
    // set to 1440. That number comes from the definition; nothing was there before the apply.
    def.registry = {entry("removed", "5"), entry("restored", "1", "DWord", "1440")};
    def.definition_version = 3;
    def.apply_script = "";
    ASSERT_TRUE(apply_tweak(tweak, def, ExplorerRestart::AfterScript).ok());
    EXPECT_TRUE(powershell_.runs().empty()) << "an empty script runs nothing";
    // Its values are the user's own: recorded for this account, under the machine's key.
    const auto recorded = [&](std::string_view key_name) -> std::optional<std::uint32_t> {
        const auto path = applied_key_path(AppliedScope::User, key_name);
        if (!path) return std::nullopt;
        // Cuts the five characters of the hive prefix off the path, as read() takes the hive
        // separately.
        const auto value = read(platform::registry::Hive::LocalMachine, path->substr(5), tweak);
        if (!value || value->data.size() != 4) return std::nullopt;
        // Puts the number together from its low byte up, so {3, 0, 0, 0} gives 3. The top byte is
        // widened to unsigned first, so that a shift by 24 cannot run into the sign bit of an int.
        return value->data[0] | (value->data[1] << 8) | (value->data[2] << 16) | (std::uint32_t{value->data[3]} << 24);
    };
    // The marker is always the value 1; the definition's version goes into a key of its own.
    EXPECT_EQ(recorded(kAppliedKeyName), 1u);
    EXPECT_EQ(recorded(kAppliedVersionKeyName), 3u);

    def.undo_script = "fake:stdout=ok";
    ASSERT_TRUE(undo_tweak(tweak, def, ExplorerRestart::AfterScript).ok());
    EXPECT_FALSE(read(platform::registry::Hive::CurrentUser, base(), "removed").ok());
    EXPECT_EQ(dword(base(), "restored"), 1440u);
    // The list holds the undo script alone, which confirms once more that the empty apply script
    // was never started.
    EXPECT_EQ(powershell_.scripts(), std::vector<std::string>{"fake:stdout=ok"});
    EXPECT_FALSE(is_applied(tweak));
    EXPECT_EQ(stale_tweak_ids({{tweak, 1}}), std::vector<std::string>{tweak}) << "version reads as 0 after undo";

    EXPECT_TRUE(undo_tweak(tweak, def, ExplorerRestart::AfterScript).ok()) << "undo of a value already gone succeeds";
}

TEST_F(TweakEngineTest, FailedUndoKeepsTheTweakApplied) {
    const std::string tweak = id("undo-fails");
    TweakDef def;
    // The original value is not checked when the tweak is applied, so a bad one shows up only when
    // undo tries to write it.
    def.registry = {entry("v", "1", "DWord", "not-a-number")};
    ASSERT_TRUE(apply_tweak(tweak, def, ExplorerRestart::AfterScript).ok());
    const auto undone = undo_tweak(tweak, def, ExplorerRestart::AfterScript);
    ASSERT_FALSE(undone.ok());
    EXPECT_EQ(undone.error(), "[" + tweak + "] registry restore: Bad DWord: not-a-number");
    // Still listed, so the undo can be tried again.
    EXPECT_TRUE(is_applied(tweak));
}

// The script never restarts Explorer itself. The two applies differ only in who is to do it, the
// core or the batch.
TEST_F(TweakEngineTest, TheCoreRestartsExplorerAfterTheScriptUnlessDeferred) {
    const std::string tweak = id("explorer");
    TweakDef def;
    def.needs_explorer_restart = true;
    def.apply_script = "Set-Thing\n" + std::string(kLongExplorerRestart);
    const auto applied = apply_tweak(tweak, def, ExplorerRestart::AfterScript);
    ASSERT_TRUE(applied.ok());
    EXPECT_EQ(*applied, TweakDone{}) << "a restart that happened leaves nothing to say";
    EXPECT_EQ(explorer_restarts_, 1);
    ASSERT_TRUE(apply_tweak(tweak, def, ExplorerRestart::DeferredToBatch).ok());
    EXPECT_EQ(explorer_restarts_, 1) << "a deferred restart is the batch's";
    const auto runs = powershell_.runs();
    ASSERT_EQ(runs.size(), 2u);
    // Compares the text PowerShell was really given: the command is gone and the marker tells
    // which of the two will restart.
    EXPECT_EQ(runs[0]["script"], "Set-Thing\n" + std::string(kExplorerRestartByCore));
    EXPECT_EQ(runs[1]["script"], "Set-Thing\n" + std::string(kExplorerRestartDeferred));

    // Undo the same way; a restart that fails leaves the change made, and says so.
    def.undo_script = std::string(kShortExplorerRestart);
    const std::string refused = "Explorer cannot be ended: Access is denied. (os error 5)";
    // Makes the restarts from here on fail with this text.
    restart_answer_ = fail(refused);
    const auto undone = undo_tweak(tweak, def, ExplorerRestart::AfterScript);
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(undone->explorer_not_restarted, explorer_not_restarted_text(refused));
    // Counts attempts, so the failed one is included.
    EXPECT_EQ(explorer_restarts_, 2);
    EXPECT_FALSE(is_applied(tweak));
}

// When another account elevated Korvane, the signed-in user's Explorer may not be restartable:
// the tweak is made, and every way of making it says that Explorer was not restarted.
TEST_F(TweakEngineTest, ARestartThatDidNotHappenIsAWarningOnTheTweak) {
    const std::string refused = "Explorer was left running: its user's rights cannot be read.";
    restart_answer_ = fail(refused);
    const std::string tweak = id("explorer-refused");
    TweakDef def;
    def.apply_script = "Set-Thing; " + std::string(kShortExplorerRestart);
    def.undo_script = def.apply_script;
    const auto applied = apply_tweak(tweak, def, ExplorerRestart::AfterScript);
    ASSERT_TRUE(applied.ok());
    EXPECT_EQ(applied->explorer_not_restarted, explorer_not_restarted_text(refused));
    EXPECT_TRUE(is_applied(tweak));
    // Restoring works like undo in what matters here: it tries the restart, passes on the warning
    // and drops the record.
    const auto restored = restore_previous_values(tweak, def, ExplorerRestart::AfterScript);
    ASSERT_TRUE(restored.ok());
    EXPECT_EQ(restored->explorer_not_restarted, explorer_not_restarted_text(refused));
    EXPECT_FALSE(is_applied(tweak));

    // Deferred, the restart is the batch's: nothing is tried here and nothing is said.
    def.needs_explorer_restart = true;
    const auto deferred = apply_tweak(tweak, def, ExplorerRestart::DeferredToBatch);
    ASSERT_TRUE(deferred.ok());
    EXPECT_EQ(*deferred, TweakDone{});
    // One attempt came from the apply and one from the restore; the deferred apply added none.
    EXPECT_EQ(explorer_restarts_, 2);
}

// The restart comes after the script and depends on its success. The command was taken out of the
// script, so nothing else would restart Explorer either.
TEST_F(TweakEngineTest, AFailingScriptRestartsNothing) {
    TweakDef def;
    def.apply_script = "fake:exit=1\n" + std::string(kShortExplorerRestart);
    ASSERT_FALSE(apply_tweak(id("fails"), def, ExplorerRestart::AfterScript).ok());
    EXPECT_EQ(explorer_restarts_, 0);
}

TEST_F(TweakEngineTest, PerUserTweakIsRefusedBeforeAnythingChangesWhenAnotherAccountRunsKorvane) {
    // The same split as an administrator's account being used to elevate: PC\\Admin runs Korvane
    // while PC\\Bob is signed in.
    session_users_ = platform::SessionUsers{"PC\\Admin", "PC\\Bob", false, {}};
    const std::string tweak = id("per-user");
    TweakDef def;
    def.registry = {entry("v", "1")};
    def.apply_script = "fake:exit=0";
    const auto applied = apply_tweak(tweak, def, ExplorerRestart::AfterScript);
    ASSERT_FALSE(applied.ok());
    EXPECT_TRUE(applied.error().starts_with("[" + tweak + "] per-user settings: Korvane is running as PC\\Admin"))
        << applied.error();
    EXPECT_FALSE(dword(base(), "v").has_value());
    EXPECT_TRUE(powershell_.runs().empty());
    EXPECT_FALSE(is_applied(tweak));
    // Undo has the same check, since it would put values back in the wrong account.
    EXPECT_FALSE(undo_tweak(tweak, def, ExplorerRestart::AfterScript).ok());

    // A machine-wide tweak goes ahead.
    TweakDef machine;
    // The script names no user hive and there are no registry values, so the differing accounts do
    // not matter.
    machine.apply_script = "fake:exit=0";
    EXPECT_TRUE(apply_tweak(id("machine"), machine, ExplorerRestart::AfterScript).ok());
}

}  // namespace
}  // namespace korvane::tweaks
