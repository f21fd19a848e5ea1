// Selection files: what is read back, and the line and reason of every refusal.
#include "app/cli_selection.h"

#include <gtest/gtest.h>

namespace korvane::app {
namespace {

// Checks the text form of a selection in both directions. write_selection and read_selection must
// round-trip, and a text that cannot be accepted must give an error with a line number and a
// reason instead of a partial selection. The refusal table runs from broken JSON through wrong
// members to duplicates, and the last test covers how describe_selection_error joins file, line
// and reason.
TEST(SelectionFile, WrittenSelectionReadsBackAndUnknownMembersAreIgnored) {
    const Selection selection{{{"telemetry", std::nullopt}, {"regional_language_preset", "uk"}}};
    const std::string text = write_selection(selection);
    // The exact layout is fixed: two-space indentation, a final newline, and no "option" member at
    // all for a tweak without one.
    EXPECT_EQ(text,
              "{\n  \"format\": \"korvane-selection\",\n  \"version\": 1,\n  \"tweaks\": [\n    {\n      \"id\": "
              "\"telemetry\"\n    },\n    {\n      \"id\": \"regional_language_preset\",\n      \"option\": \"uk\"\n"
              "    }\n  ]\n}\n");
    const auto read = read_selection(text);
    ASSERT_TRUE(read) << read.error().reason;
    EXPECT_EQ(*read, selection);

    // Extra members are accepted both at the top level and inside a tweak, as long as the version
    // is still 1.
    const auto extended = read_selection(
        R"({"exported_by": "a later Korvane", "format": "korvane-selection", "version": 1,
            "tweaks": [{"id": "telemetry", "note": {"any": [1, 2]}}]})");
    ASSERT_TRUE(extended) << extended.error().reason;
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(*extended, (Selection{{{"telemetry", std::nullopt}}}));
}

TEST(SelectionFile, RefusalsNameTheLineAndTheReason) {
    struct Case {
        const char* text;
        std::size_t line;
        const char* reason_start;
    };
    const Case cases[] = {
        {"", 1, "syntax error while parsing value"},
        {"{\n  \"format\": \"korvane-selection\",\n  \"version\": 1\n  \"tweaks\": []\n}", 4,
         "syntax error while parsing object"},
        {"[]", 1, "not a selection file: the file must hold one JSON object"},
        {"{\"version\": 1, \"tweaks\": []}", 1, "not a selection file: \"format\" is missing"},
        {"{\n\"format\": \"other\",\n\"version\": 1, \"tweaks\": []}", 2,
         "not a selection file: \"format\" must be \"korvane-selection\", not the text \"other\""},
        {"{\"format\": \"korvane-selection\",\n\n \"version\": 2, \"tweaks\": []}", 3,
         "version 2 is not supported; this Korvane reads version 1"},
        {"{\"format\": \"korvane-selection\", \"version\": 1.0, \"tweaks\": []}", 1,
         "\"version\" must be a whole number, not the number 1.0"},
        {"{\"format\": \"korvane-selection\", \"version\": 1}", 1, "\"tweaks\" is missing"},
        {"{\"format\": \"korvane-selection\", \"version\": 1,\n \"tweaks\": {}}", 2,
         "\"tweaks\" must be a list, not an object"},
        {"{\"format\": \"korvane-selection\", \"version\": 1, \"tweaks\": [\n  {\"id\": \"a\"},\n  \"b\"\n]}", 3,
         "tweaks[1] must be an object, not the text \"b\""},
        {"{\"format\": \"korvane-selection\", \"version\": 1, \"tweaks\": [\n  {\"option\": \"uk\"}\n]}", 2,
         "tweaks[0]: \"id\" is missing"},
        {"{\"format\": \"korvane-selection\", \"version\": 1, \"tweaks\": [\n  {\"id\": \"\"}\n]}", 2,
         "tweaks[0]: \"id\" must be a non-empty text, not the text \"\""},
        {"{\"format\": \"korvane-selection\", \"version\": 1, \"tweaks\": [\n  {\"id\": \"a\",\n   \"option\": 3}]}", 3,
         "tweaks[0]: \"option\" must be a non-empty text, not the number 3"},
        {"{\"format\": \"korvane-selection\", \"version\": 1, \"tweaks\": [\n  {\"id\": \"a\"},\n\n  {\"id\": \"a\"}]}",
         4, "tweaks[1]: \"a\" is listed twice (first on line 2)"},
        {"{\"format\": \"korvane-selection\",\n \"format\": \"korvane-selection\", \"version\": 1, \"tweaks\": []}", 2,
         "\"format\" is given twice in the same object"},
        {"{\"format\": \"korvane-selection\", \"version\": 1, \"tweaks\": []} {}", 1, "syntax error while parsing value"},
    };
    for (const Case& c : cases) {
        const auto read = read_selection(c.text);
        // Must stop the test on an accepted text, because the checks below read the error, which
        // exists only after a refusal.
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error().line, c.line) << c.text << "\n" << read.error().reason;
        // Only the start is compared, which leaves room for further detail after it, such as the
        // JSON parser's own wording.
        EXPECT_TRUE(read.error().reason.starts_with(c.reason_start)) << c.text << "\n" << read.error().reason;
    }
}

TEST(SelectionFile, ErrorDescriptionNamesFileAndLine) {
    EXPECT_EQ(describe_selection_error("office.json", {3, "why"}), "office.json:3: why");
    EXPECT_EQ(describe_selection_error("-", {0, "why"}), "-: why");
}

}  // namespace
}  // namespace korvane::app
