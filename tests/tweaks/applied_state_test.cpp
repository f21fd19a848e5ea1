/*
 * Checks what is kept in the registry about an applied tweak: its applied marker, its definition
 * version and its chosen option. The cases write these records through apply_tweak, run_batch and
 * the bridge commands, or directly with put(), and read them back through applied_tweak_ids,
 * stale_tweak_ids and applied_options. Undo and the restore of deprecated tweaks must then clear
 * them, with powershell_ and explorer_restarts_ from the fixture showing what ran on the way.
 */
#include "tweaks/applied_state.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/utf16.h"
#include "core/bridge/command.h"
#include "tests/support/fixture_catalogue.h"
#include "tests/support/recording_event_sink.h"
#include "tests/support/tweak_engine_fixture.h"
#include "tweaks/batch.h"
#include "tweaks/tweak_procedures.h"

namespace korvane::tweaks {
namespace {

namespace reg = platform::registry;
using testing::TweakEngineTest;

// Under HKLM\SOFTWARE\Korvane\<key name>, the machine-wide records.
void put(std::string_view key_name, const std::string& name, std::uint32_t type, std::vector<std::uint8_t> data) {
    const std::string subkey = "SOFTWARE\\Korvane\\" + std::string(key_name);
    auto key = reg::Key::create(reg::Hive::LocalMachine, subkey, reg::Access::All);
    // A failed ASSERT returns from put() alone and the calling test carries on, so its later
    // expectations fail as well.
    ASSERT_TRUE(key.ok());
    ASSERT_TRUE(key->set_value(name, type, data).ok());
}

// A tweak is stale when the version stored for it is lower than the one asked about; a stored
// value that cannot be read as a number counts as 0.
TEST_F(TweakEngineTest, StaleCheckComparesStoredVersions) {
    const std::string v2 = id("v2"), unversioned = id("unversioned"), never = id("never"), text = id("text"),
                      big = id("big-endian");
    TweakDef def;
    def.definition_version = 2;
    ASSERT_TRUE(apply_tweak(v2, def, ExplorerRestart::AfterScript).ok());
    def.definition_version = 0;
    ASSERT_TRUE(apply_tweak(unversioned, def, ExplorerRestart::AfterScript).ok());
    // The string "2" is not taken as version 2: if it were, {text, 1} below would not be stale.
    put(kAppliedVersionKeyName, text, reg::type::kSz, platform::reg_sz_bytes("2"));
    // Type 5 is a big-endian DWORD, so these bytes mean 2: current against {big, 2}, stale against
    // {big, 3}.
    put(kAppliedVersionKeyName, big, 5, {0, 0, 0, 2});

    const std::vector<VersionItem> items = {{v2, 1}, {v2, 2}, {v2, 3},   {unversioned, 1}, {never, 1},
                                            {never, 0}, {text, 1}, {big, 2}, {big, 3},         {v2, 3}};
    // The answer follows the order of the items and keeps duplicates: v2 is asked about at version
    // 3 twice and is listed twice. {never, 0} is absent because 0 is not lower than 0.
    EXPECT_EQ(stale_tweak_ids(items), (std::vector<std::string>{v2, unversioned, never, text, big, v2}));
}

TEST_F(TweakEngineTest, AnyValueUnderAppliedCountsAndDeprecatedRestoreUndoesIt) {
    const std::string by_hand = id("by-hand"), not_applied = id("not-applied");
    // Neither the string type nor the text "yes" matters; the value being there is what marks the
    // tweak as applied.
    put(kAppliedKeyName, by_hand, reg::type::kSz, platform::reg_sz_bytes("yes"));
    const auto ids = applied_tweak_ids();
    ASSERT_NE(std::find(ids.begin(), ids.end(), by_hand), ids.end());

    TweakDef def;
    def.needs_explorer_restart = true;
    def.undo_script = std::string(kShortExplorerRestart);
    // not_applied comes first and yields no record at all, so the single record below also shows
    // that skipping it does not end the loop.
    const Json records = restore_deprecated_tweaks({{not_applied, def}, {by_hand, def}});
    EXPECT_EQ(records, Json::parse(R"([{"id": ")" + by_hand + R"(", "error": null, "left_alone": []}])"));
    EXPECT_EQ(powershell_.scripts(), std::vector<std::string>{std::string(kExplorerRestartDeferred)})
        << "the undo runs with its Explorer restart deferred";
    EXPECT_EQ(explorer_restarts_, 0) << "and no restart follows";
    const auto after = applied_tweak_ids();
    EXPECT_EQ(std::find(after.begin(), after.end(), by_hand), after.end());
}

// The option chosen for an entry with options is kept beside the applied marker until the undo,
// whichever way the tweak went in: a batch item, the single apply command, or the procedure.
TEST_F(TweakEngineTest, TheAppliedOptionIsRecordedUntilTheUndo) {
    const std::string batch = id("batch"), single = id("single"), plain = id("plain");
    // Reads the options afresh on each call, so it shows the registry's state at that moment;
    // nullopt means no option is recorded.
    const auto recorded = [](const std::string& tweak) -> std::optional<std::string> {
        const auto options = applied_options();
        const auto found = options.find(tweak);
        return found == options.end() ? std::nullopt : std::optional(found->second);
    };
    testing::RecordingEventSink events;
    const Json answer = run_batch({{batch, TweakDef{}, "au"}, {plain, TweakDef{}, std::nullopt}}, BatchMode::Apply, events);
    EXPECT_EQ(answer, Json::parse(R"([[")" + batch + R"(", null], [")" + plain + R"(", null]])"));
    EXPECT_EQ(recorded(batch), "au");
    EXPECT_EQ(recorded(plain), std::nullopt);

    const Json options = Json::parse(R"([{"id": "us", "label": "US"}, {"id": "uk", "label": "UK"}, {"id": "au", "label": "AU"}])");
    // The commands below receive only an id and take the definition and its options from this
    // catalogue, unlike run_batch above, which is handed its definitions.
    testing::install_catalogue(Json{{batch, Json{{"name", "Batch"}, {"options", options}}},
                                    {single, Json{{"name", "Single"}, {"options", options}}}});
    bridge::Context context{events};
    // Arguments are checked in prepare(), before anything runs; its error is turned into a Reply
    // so that a refusal and a failed run look alike to the caller.
    const auto call = [&](std::string_view name, const Json& args) {
        auto prepared = bridge::find_command(bridge::command_table(), name)->prepare(args, context);
        return prepared ? prepared->run() : Reply(fail(prepared.error()));
    };
    ASSERT_TRUE(call("apply_tweak", Json{{"tweakId", single}, {"option", "uk"}}));
    EXPECT_EQ(recorded(single), "uk");
    ASSERT_TRUE(call("apply_tweak", Json{{"tweakId", single}, {"option", "au"}}));
    EXPECT_EQ(recorded(single), "au") << "a re-apply with another option replaces it";
    ASSERT_TRUE(call("apply_tweak", Json{{"tweakId", single}, {"option", nullptr}}));
    EXPECT_EQ(recorded(single), "us") << "an apply that names none applies the first option, and says so";
    // A boolean is refused as an argument, where null was accepted as no choice; the record must
    // stay at "us".
    const Reply refused = call("apply_tweak", Json{{"tweakId", single}, {"option", true}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "invalid args `option` for command `apply_tweak`: invalid type: boolean `true`, expected a string");
    EXPECT_EQ(recorded(single), "us");

    const Reply undone = call("undo_tweaks_batch", Json{{"items", Json::array({Json{{"id", batch}}})}});
    ASSERT_TRUE(undone);
    EXPECT_EQ((*undone)["results"], Json::array({Json::array({batch, nullptr})}));
    ASSERT_TRUE(call("undo_tweak", Json{{"tweakId", single}}));
    EXPECT_EQ(recorded(batch), std::nullopt);
    EXPECT_EQ(recorded(single), std::nullopt);
}

TEST_F(TweakEngineTest, DeprecatedRestoreOfNothingAppliedTouchesNothing) {
    TweakDef def;
    // An undo of either definition would leave a trace, in the registry value or in the PowerShell
    // runs, so the checks below would notice it.
    def.registry = {entry("untouched", "1", "DWord", "2")};
    def.undo_script = "fake:exit=0";
    EXPECT_EQ(restore_deprecated_tweaks({{id("a"), def}, {id("b"), def}}), Json::array());
    EXPECT_TRUE(powershell_.runs().empty());
    EXPECT_FALSE(dword(base(), "untouched").has_value());
}

TEST_F(TweakEngineTest, DeprecatedRestoreReportsEachFailure) {
    const std::string ok = id("ok"), broken = id("broken");
    TweakDef good;
    TweakDef bad;
    bad.undo_script = "fake:exit=4";
    ASSERT_TRUE(apply_tweak(ok, good, ExplorerRestart::AfterScript).ok());
    // The apply succeeds because bad has no apply script; its exit code 4 comes up only when the
    // restore runs the undo script.
    ASSERT_TRUE(apply_tweak(broken, bad, ExplorerRestart::AfterScript).ok());
    // The failing tweak goes first, so the record for ok proves that one failure does not stop the
    // rest.
    const Json records = restore_deprecated_tweaks({{broken, bad}, {ok, good}});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["id"], broken);
    // Nothing follows the colon because the script wrote no error output.
    EXPECT_EQ(records[0]["error"], "[" + broken + "] exit 4: ");
    EXPECT_EQ(records[1], Json::parse(R"({"id": ")" + ok + R"(", "error": null, "left_alone": []})"));
}

}  // namespace
}  // namespace korvane::tweaks
