// The read-only preview of a tweak: each value as it is against what apply or undo would leave,
// and the flags the review shows; the registry stays as it was.
#include "tweaks/preview.h"

#include <gtest/gtest.h>

#include "tests/support/registry_sandbox.h"
#include "tweaks/registry_writer.h"
#include "tweaks/tweak_procedures.h"

namespace korvane::tweaks {
namespace {

namespace reg = platform::registry;

// Checks that a preview tells the truth about the registry without changing it. The tests write
// current values into the sandbox with set_registry_value, describe the wanted ones in a TweakDef,
// and compare the entries of preview_tweak with them by position. Each registry entry gives path,
// name, value to apply, type and original value; Apply mode compares against the third field, Undo
// mode against the last. The remaining tests cover the flags, which combine the tweak's contents
// with the flags passed in, and the JSON form of a preview.
class PreviewTest : public testing::RegistrySandbox {};

TEST_F(PreviewTest, ComparesEachValueByTypeAndBytes) {
    const std::string key = base_path() + "\\Settings";
    ASSERT_TRUE(set_registry_value(key, "Same", "5", "DWord"));
    ASSERT_TRUE(set_registry_value(key, "Other", "5", "DWord"));
    ASSERT_TRUE(set_registry_value(key, "Typed", "5", "String"));
    // The bytes 01 02 0a, here with commas and one hex number. The tweak below spells them "0x01
    // 0x02 10", and both sides must come out as "1,2,10" and count as unchanged.
    ASSERT_TRUE(set_registry_value(key, "Bytes", "1,2,0x0a", "Binary"));
    TweakDef def;
    def.registry = {
        {key, "Same", "5", "DWord", "<RemoveEntry>"},
        {key, "Other", "6", "DWord", "<RemoveEntry>"},
        {key, "Typed", "5", "DWord", "<RemoveEntry>"},
        {key, "Bytes", "0x01 0x02 10", "Binary", "<RemoveEntry>"},
        {base_path() + "\\Missing", "New", "text", "String", "<RemoveEntry>"},
        {key, "Bad", "five", "DWord", "<RemoveEntry>"},
        {"HKXX:\\Nowhere", "X", "1", "DWord", "<RemoveEntry>"},
    };
    const TweakPreview preview = preview_tweak("t", def, {}, PreviewMode::Apply);
    struct Row {
        std::optional<std::string> current;
        std::string current_type;
        std::optional<std::string> next;
        bool unchanged;
        std::optional<std::string> problem;
    };
    // Same order as def.registry. The third row holds the text 5 where a DWord 5 is wanted: the
    // shown values match, yet the differing type makes it a change. The last two cannot be
    // applied, so they carry a problem and show the wanted text as it was written.
    const Row expected[] = {
        {"5", "REG_DWORD", "5", true, std::nullopt},
        {"5", "REG_DWORD", "6", false, std::nullopt},
        {"5", "REG_SZ", "5", false, std::nullopt},
        {"1,2,10", "REG_BINARY", "1,2,10", true, std::nullopt},
        {std::nullopt, "", "text", false, std::nullopt},
        {std::nullopt, "", "five", false, "Bad DWord: five"},
        {std::nullopt, "", "1", false, "Unknown hive in: HKXX:\\Nowhere"},
    };
    // Stops here on a mismatch, since the loop indexes both lists. Entries with a problem count
    // too: they are reported in place, not dropped.
    ASSERT_EQ(preview.values.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ValuePreview& value = preview.values[i];
        EXPECT_EQ(value.current, expected[i].current) << i;
        EXPECT_EQ(value.current_type, expected[i].current_type) << i;
        EXPECT_EQ(value.next, expected[i].next) << i;
        EXPECT_EQ(value.unchanged, expected[i].unchanged) << i;
        EXPECT_EQ(value.problem, expected[i].problem) << i;
    }
    // Reading created nothing.
    EXPECT_FALSE(key_exists(reg::Hive::CurrentUser, base() + "\\Missing"));
}

TEST_F(PreviewTest, UndoComparesWithTheOriginalValueAndDeletes) {
    const std::string key = base_path() + "\\Settings";
    ASSERT_TRUE(set_registry_value(key, "Present", "0", "DWord"));
    ASSERT_TRUE(set_registry_value(key, "Restored", "1440", "DWord"));
    TweakDef def;
    def.registry = {
        {key, "Present", "0", "DWord", "<RemoveEntry>"},
        {key, "Gone", "0", "DWord", "<RemoveEntry>"},
        {key, "Restored", "0", "DWord", "1440"},
    };
    // For undo, "<RemoveEntry>" as the original value means that the value will be deleted, so
    // next is absent.
    const TweakPreview preview = preview_tweak("t", def, {}, PreviewMode::Undo);
    ASSERT_EQ(preview.values.size(), 3u);
    EXPECT_EQ(preview.values[0].current, "0");
    EXPECT_EQ(preview.values[0].next, std::nullopt);
    EXPECT_FALSE(preview.values[0].unchanged);
    EXPECT_EQ(preview.values[1].current, std::nullopt);
    // Gone is absent now and would be absent after undo, so nothing changes.
    EXPECT_TRUE(preview.values[1].unchanged);
    EXPECT_EQ(preview.values[2].next, "1440");
    // The registry already holds the original 1440; the apply value 0 plays no part in undo.
    EXPECT_TRUE(preview.values[2].unchanged);
    // The preview announced a deletion of this value but must not carry it out.
    EXPECT_TRUE(read(reg::Hive::CurrentUser, base() + "\\Settings", "Present"));
}

TEST_F(PreviewTest, FlagsComeFromTheCatalogueTheHivesAndTheScripts) {
    TweakDef user_only;
    user_only.registry = {{base_path(), "A", "1", "DWord", "<RemoveEntry>"}};
    // Only the undo side has a script, so the same tweak shows no script and no Explorer restart
    // for Apply, and both for Undo.
    user_only.undo_script = std::string(kShortExplorerRestart);
    TweakDef machine = user_only;
    // The flags passed for this tweak do not ask for administrator rights, so needs_admin must
    // follow from this HKLM entry alone.
    machine.registry.push_back({"HKLM:\\SOFTWARE\\KorvanePreviewOnly", "B", "1", "DWord", "<RemoveEntry>"});
    machine.apply_script = "Write-Host hi";
    TweakDef declared;
    // With no registry entries and no scripts, the restart can come only from this declaration,
    // and needs_admin only from the flags passed in.
    declared.needs_explorer_restart = true;

    const auto plain = preview_tweak("a", user_only, {}, PreviewMode::Apply);
    EXPECT_FALSE(plain.runs_script);
    EXPECT_FALSE(plain.needs_admin);
    EXPECT_FALSE(plain.restarts_explorer);
    EXPECT_FALSE(plain.needs_reboot);
    const auto undo = preview_tweak("a", user_only, {}, PreviewMode::Undo);
    EXPECT_TRUE(undo.runs_script);
    EXPECT_TRUE(undo.restarts_explorer);
    const auto wide = preview_tweak("b", machine, {false, true}, PreviewMode::Apply);
    EXPECT_TRUE(wide.runs_script);
    EXPECT_TRUE(wide.needs_admin);
    EXPECT_TRUE(wide.needs_reboot);
    EXPECT_TRUE(preview_tweak("c", declared, {true, false}, PreviewMode::Apply).restarts_explorer);
    EXPECT_TRUE(preview_tweak("c", declared, {true, false}, PreviewMode::Apply).needs_admin);

    EXPECT_EQ(read_preview_flags(Json::parse(R"({"requires_admin": true, "requires_reboot": "yes"})")).requires_admin, true);
    // A flag that is present but not a boolean, such as the text "yes", reads as false and is not
    // an error.
    EXPECT_EQ(read_preview_flags(Json::parse(R"({"requires_admin": true, "requires_reboot": "yes"})")).requires_reboot, false);
}

TEST(PreviewJson, KeepsTheKeysInOrderWithNullForAbsent) {
    TweakPreview preview{"t", {{"HKCU:\\K", "N", "DWord", std::nullopt, "", std::nullopt, true, std::nullopt, ""}}, true, false, false, true};
    // The dumped text is compared, not parsed values, so a change in the order of the keys fails
    // the test as well.
    EXPECT_EQ(preview_json(preview).dump(),
              R"({"id":"t","values":[{"path":"HKCU:\\K","name":"N","type":"DWord","current":null,"current_type":null,)"
              R"("new":null,"unchanged":true,"problem":null}],"runs_script":true,"needs_admin":false,)"
              R"("restarts_explorer":false,"needs_reboot":true})");
}

}  // namespace
}  // namespace korvane::tweaks
