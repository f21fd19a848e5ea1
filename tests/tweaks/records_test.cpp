/*
 * Feeds hand-made JSON to the readers that turn bridge arguments into tweak records, and checks
 * both the record and the exact refusal text. Single values go through bridge::read_arg, which
 * puts the argument and command names in front of the reader's own reason; the tweak readers are
 * called directly and return the bare reason. Lists are built on the item readers, so an item's
 * refusal becomes the refusal of the whole list. The wording is compared in full, so a change to a
 * message in the readers has to be matched here.
 */
#include "tweaks/records.h"

#include <gtest/gtest.h>

#include "core/bridge/command.h"

namespace korvane::tweaks {
namespace {

// Builds a complete registry entry and then replaces or adds the given keys, so a case spells out
// just the field it is about. An override can set a key to null but cannot take it away; tests of
// missing keys erase it from the result instead.
Json entry(Json overrides = Json::object()) {
    Json e = {{"Path", "HKCU:\\Software\\X"}, {"Name", "N"}, {"Value", "1"}, {"Type", "DWord"}, {"OriginalValue", "0"}};
    for (auto& [key, value] : overrides.items()) e[key] = value;
    return e;
}

// The range is that of u32: 4294967295 is the last value read and 4294967296 the first refused.
// The form of the number counts as well as its value: 30.0 and 3e1 are floating point to the
// parser and are refused although they equal 30, while -0 is an integer and reads as 0.
TEST(UnsignedArgumentTest, OnlyWholeNumbersInRangeAreRead) {
    struct Case {
        const char* json;
        // When this is empty the read must fail with the reason below; otherwise the reason is
        // null and is not looked at.
        std::optional<std::uint32_t> expected;
        const char* reason;
    };
    const Case cases[] = {
        {"0", 0u, nullptr},
        {"4294967295", 4294967295u, nullptr},
        {"-0", 0u, nullptr},
        {"4294967296", std::nullopt, "invalid value: integer `4294967296`, expected u32"},
        {"-1", std::nullopt, "invalid value: integer `-1`, expected u32"},
        {"1.5", std::nullopt, "invalid type: floating point `1.5`, expected u32"},
        {"30.0", std::nullopt, "invalid type: floating point `30.0`, expected u32"},
        {"3e1", std::nullopt, "invalid type: floating point `30.0`, expected u32"},
        {"\"7\"", std::nullopt, "invalid type: string \"7\", expected u32"},
        {"null", std::nullopt, "invalid type: null, expected u32"},
        {"true", std::nullopt, "invalid type: boolean `true`, expected u32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // The number is parsed from text rather than built as a Json value, because 3e1, 30.0 and
        // -0 differ only in how the parser classes them. The unrelated member in front shows that
        // other arguments do not disturb the read.
        const Json args = Json::parse(std::string(R"({"extra": [1, {}], "sequenceNumber": )") + c.json + "}");
        const auto read = bridge::read_arg(args, "sequenceNumber", "run_system_restore", bridge::read_u32);
        if (c.expected) {
            ASSERT_TRUE(read.ok()) << read.error();
            EXPECT_EQ(*read, *c.expected);
        } else {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error(), std::string("invalid args `sequenceNumber` for command `run_system_restore`: ") + c.reason);
        }
    }
    // An absent argument gets the same prefix as a bad one, with a missing field as the reason.
    const auto missing = bridge::read_arg(Json::object(), "items", "undo_tweaks_batch", read_tweak_choices);
    EXPECT_EQ(missing.error(), "invalid args `items` for command `undo_tweaks_batch`: missing field `items`");
}

// Fields may be left out, but null is accepted only where absence is itself a value: the two
// scripts and the timeout. The restart flag, the version and the registry list have defaults for
// absence and still refuse null.
TEST(TweakDefReaderTest, DefaultsAndNullRules) {
    const auto empty = read_tweak_def(Json::object());
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->registry.empty());
    EXPECT_FALSE(empty->apply_script.has_value());
    EXPECT_FALSE(empty->script_timeout_secs.has_value());
    EXPECT_FALSE(empty->needs_explorer_restart);
    EXPECT_EQ(empty->definition_version, 0u);

    // Uses the largest values that fit, 2^64-1 for the timeout and 2^32-1 for the version, to show
    // neither is narrowed on the way. The last three members are not part of the record and are
    // ignored whatever their type.
    const auto full = read_tweak_def(Json{{"registry", {entry()}}, {"apply_script", "a"}, {"undo_script", nullptr},
                                          {"script_timeout_secs", 18446744073709551615ull},
                                          {"needs_explorer_restart", true}, {"definition_version", 4294967295u},
                                          {"hidden", true}, {"name", 5}, {"deprecated", "yes"}});
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(full->registry.size(), 1u);
    EXPECT_EQ(full->apply_script, "a");
    EXPECT_FALSE(full->undo_script.has_value());
    EXPECT_EQ(full->script_timeout_secs, 18446744073709551615ull);
    EXPECT_EQ(full->definition_version, 4294967295u);

    EXPECT_FALSE(read_tweak_def(Json{{"script_timeout_secs", nullptr}})->script_timeout_secs.has_value());

    // Each case has one thing wrong. The inner braces make a list, so {"HKCU"} is a sequence
    // holding a string, and the refusal concerns its element rather than the list. No conversion
    // is tried: the number 1 is not taken as the text "1".
    const std::pair<Json, const char*> refused[] = {
        {Json{{"needs_explorer_restart", nullptr}}, "invalid type: null, expected a boolean"},
        {Json{{"definition_version", nullptr}}, "invalid type: null, expected u32"},
        {Json{{"definition_version", 4294967296ull}}, "invalid value: integer `4294967296`, expected u32"},
        {Json{{"registry", nullptr}}, "invalid type: null, expected a sequence"},
        {Json{{"registry", {"HKCU"}}}, "invalid type: string \"HKCU\", expected struct RegEntry"},
        {Json{{"registry", {entry({{"Path", nullptr}})}}}, "invalid type: null, expected a string"},
        {Json{{"registry", {entry({{"Value", 1}})}}}, "invalid type: integer `1`, expected a string"},
        {Json{{"apply_script", 1}}, "invalid type: integer `1`, expected a string"},
        {Json{{"script_timeout_secs", -1}}, "invalid value: integer `-1`, expected u64"},
        {Json::array(), "invalid type: sequence, expected struct TweakDef"},
    };
    for (const auto& [json, reason] : refused) {
        const auto read = read_tweak_def(json);
        // The JSON is printed on failure because the reason alone does not say which case it came
        // from; several cases share one.
        ASSERT_FALSE(read.ok()) << json.dump();
        EXPECT_EQ(read.error(), reason) << json.dump();
    }
}

// Keys are matched by exact case, and an entry has no optional fields, so even a missing original
// value is refused.
TEST(TweakDefReaderTest, RegEntryKeysAreExactAndRequired) {
    Json lower = entry();
    // The path is still present under the lower-case key, so the refusal shows that the spelling
    // is what counts.
    lower.erase("Path");
    lower["path"] = "HKCU:\\Software\\X";
    EXPECT_EQ(read_reg_entry(lower).error(), "missing field `Path`");
    for (const char* key : {"Name", "Value", "Type", "OriginalValue"}) {
        Json e = entry();
        e.erase(key);
        EXPECT_EQ(read_reg_entry(e).error(), std::string("missing field `") + key + "`");
    }
}

TEST(BatchReaderTest, OneBadItemRefusesTheWholeList) {
    // The smallest item that is accepted: an id and an empty definition, whose fields then take
    // their defaults.
    const Json good = {{"id", "a"}, {"def", Json::object()}};
    EXPECT_EQ(read_batch_items(Json::array({good, good}))->size(), 2u);
    // The good item in front does not survive: the caller gets an error, not a shorter list.
    EXPECT_EQ(read_batch_items(Json::array({good, Json{{"id", "b"}}})).error(), "missing field `def`");
    EXPECT_EQ(read_batch_items(Json::array({good, Json{{"def", Json::object()}}})).error(), "missing field `id`");
    // Here the version is required, unlike in a tweak definition, where its absence reads as 0.
    EXPECT_EQ(read_version_items(Json::array({Json{{"id", "a"}}})).error(), "missing field `definition_version`");

    // The option: absent and null are none; only text without a NUL is read.
    EXPECT_EQ(read_batch_item(good)->option, std::nullopt);
    EXPECT_EQ(read_batch_item(Json{{"id", "a"}, {"def", Json::object()}, {"option", nullptr}})->option, std::nullopt);
    EXPECT_EQ(read_batch_item(Json{{"id", "a"}, {"def", Json::object()}, {"option", "au"}})->option, "au");
    EXPECT_EQ(read_batch_item(Json{{"id", "a"}, {"def", Json::object()}, {"option", 2}}).error(),
              "invalid type: integer `2`, expected a string");
    // The length 3 is needed: without it the string would end at the NUL and hold just "a", which
    // is a valid option.
    EXPECT_EQ(read_batch_item(Json{{"id", "a"}, {"def", Json::object()}, {"option", std::string("a\0b", 3)}}).error(),
              "invalid value: a string holding a NUL character");
    // A null version is refused as a wrong type, not reported as a missing field.
    EXPECT_EQ(read_version_items(Json::array({Json{{"id", "a"}, {"definition_version", nullptr}}})).error(),
              "invalid type: null, expected u32");
}

// A choice carries an id and perhaps an option. A "def" member is refused by its presence alone,
// so a caller cannot send along registry values or scripts of its own.
TEST(TweakChoiceReaderTest, ReadsIdsAndOptionsAndRefusesADefinition) {
    struct Case {
        const char* json;
        std::optional<TweakChoice> expected;
        // Owns its text because some of the reasons are put together by definition_refusal.
        std::string reason;
    };
    // The case with a definition and no id expects the definition's refusal, so that check has to
    // come before the one for the id. An unknown member such as "name" is ignored, even with an
    // odd type.
    const Case cases[] = {
        {R"({"id": "a"})", TweakChoice{"a"}, ""},
        {R"({"id": "a", "option": null, "name": 5})", TweakChoice{"a"}, ""},
        {R"({"id": "a", "option": "uk"})", TweakChoice{"a", "uk"}, ""},
        // A definition is refused whatever it holds, null and empty included.
        {R"({"id": "a", "def": {}})", std::nullopt, definition_refusal("def")},
        {R"({"id": "a", "def": null})", std::nullopt, definition_refusal("def")},
        {R"({"def": {"registry": []}})", std::nullopt, definition_refusal("def")},
        {R"({"option": "uk"})", std::nullopt, "missing field `id`"},
        {R"({"id": 7})", std::nullopt, "invalid type: integer `7`, expected a string"},
        {R"({"id": "a", "option": 2})", std::nullopt, "invalid type: integer `2`, expected a string"},
        {R"("a")", std::nullopt, "invalid type: string \"a\", expected struct TweakChoice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto read = read_tweak_choice(Json::parse(c.json));
        if (c.expected) {
            ASSERT_TRUE(read.ok()) << read.error();
            EXPECT_EQ(*read, *c.expected);
        } else {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error(), c.reason);
        }
    }
    // The field's name is a parameter, so the same sentence serves arguments that are not called
    // "def".
    EXPECT_EQ(definition_refusal("tweakDef"),
              "`tweakDef` is not accepted: Korvane applies tweaks only from its own catalogue; send the tweak's id");
    // One item with a definition refuses the list.
    EXPECT_EQ(read_tweak_choices(Json::parse(R"([{"id": "a"}, {"id": "b", "def": {}}])")).error(), definition_refusal("def"));
    // The list keeps the order in which the choices were sent.
    EXPECT_EQ(read_tweak_choices(Json::parse(R"([{"id": "a"}, {"id": "b", "option": "x"}])")).value(),
              (std::vector<TweakChoice>{{"a"}, {"b", "x"}}));
}

}  // namespace
}  // namespace korvane::tweaks
