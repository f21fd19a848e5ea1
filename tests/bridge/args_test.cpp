/*
 * Checks how read_args turns a JSON object into a tuple of typed values or a single refusal text.
 * A table of argument objects goes through one example command that combines a required, an
 * optional and a defaulted field. Each row either names the exact refusal expected or gives the
 * values that must come back.
 */
#include "core/bridge/args.h"

#include <gtest/gtest.h>

namespace korvane::bridge {
namespace {

// The three field forms together, as a command with a required name, an option that may be
// absent or null, and a flag whose absence means false.
Result<std::tuple<std::string, std::optional<std::string>, bool>, std::string> read_example(const Json& args) {
    // The order of the fields sets both the order of the tuple's elements and which refusal is
    // reported when several fields are wrong.
    return read_args(args, "example", field("id", read_name), optional_field("option", read_name),
                     field_or("dryRun", read_bool, false));
}

TEST(ReadArgsTest, ReadsEveryFieldOrTheFirstRefusal) {
    struct Case {
        const char* what;
        Json args;
        std::string refusal;  // empty: accepted
        std::optional<std::string> option;
        bool dry_run;
    };
    const Case cases[] = {
        {"all given", Json{{"id", "t"}, {"option", "o"}, {"dryRun", true}}, "", "o", true},
        {"optional absent, default taken", Json{{"id", "t"}}, "", std::nullopt, false},
        {"optional null", Json{{"id", "t"}, {"option", nullptr}}, "", std::nullopt, false},
        {"required missing", Json{{"option", "o"}}, "invalid args `id` for command `example`: missing field `id`", std::nullopt, false},
        {"required of the wrong type", Json{{"id", 3}},
         "invalid args `id` for command `example`: invalid type: integer `3`, expected a string", std::nullopt, false},
        {"optional of the wrong type", Json{{"id", "t"}, {"option", false}},
         "invalid args `option` for command `example`: invalid type: boolean `false`, expected a string", std::nullopt, false},
        // Only absence takes the default: a null is read, and refused.
        {"defaulted null", Json{{"id", "t"}, {"dryRun", nullptr}},
         "invalid args `dryRun` for command `example`: invalid type: null, expected a boolean", std::nullopt, false},
        {"first refusal wins", Json{{"id", 1}, {"option", 2}, {"dryRun", "x"}},
         "invalid args `id` for command `example`: invalid type: integer `1`, expected a string", std::nullopt, false},
        {"second refusal when the first is fine", Json{{"id", "t"}, {"option", 2}, {"dryRun", "x"}},
         "invalid args `option` for command `example`: invalid type: integer `2`, expected a string", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = read_example(c.args);
        // The whole text is compared, so a change of wording in the reader has to be matched in
        // the table. A refused read has no value, hence the jump to the next row.
        if (!c.refusal.empty()) {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error(), c.refusal);
            continue;
        }
        ASSERT_TRUE(read.ok()) << read.error();
        const auto& [id, option, dry_run] = read.value();
        // Not part of the table: every accepted row must pass `t` as its id.
        EXPECT_EQ(id, "t");
        EXPECT_EQ(option, c.option);
        EXPECT_EQ(dry_run, c.dry_run);
    }
}

}  // namespace
}  // namespace korvane::bridge
