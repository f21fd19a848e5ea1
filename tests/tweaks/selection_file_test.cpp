// Selection files: what is read back, the line and reason of every refusal, and the caps that keep
// a hostile text cheap.
#include "tweaks/selection_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

namespace korvane::tweaks {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Writing and reading are inverse, and the reader skips members it does not know, so files with
// extra members stay readable.
TEST(SelectionFile, WrittenSelectionReadsBackAndUnknownMembersAreIgnored) {
    const Selection selection{{{"telemetry", std::nullopt}, {"regional_language_preset", "uk"}}};
    const std::string text = write_selection(selection);
    // The exact text is fixed: two-space indents, format and version first, a final line break. A
    // tweak without an option gets no "option" member at all, rather than a null.
    EXPECT_EQ(text,
              "{\n  \"format\": \"korvane-selection\",\n  \"version\": 1,\n  \"tweaks\": [\n    {\n      \"id\": "
              "\"telemetry\"\n    },\n    {\n      \"id\": \"regional_language_preset\",\n      \"option\": \"uk\"\n"
              "    }\n  ]\n}\n");
    const auto read = read_selection(text);
    ASSERT_TRUE(read) << read.error().reason;
    EXPECT_EQ(*read, selection);

    // The unknown members stand at both levels, in the file's object and in a tweak, and one holds
    // nested data. "format" need not come first either.
    const auto extended = read_selection(
        R"({"exported_by": "a later Korvane", "format": "korvane-selection", "version": 1,
            "tweaks": [{"id": "telemetry", "note": {"any": [1, 2]}}]})");
    ASSERT_TRUE(extended) << extended.error().reason;
    EXPECT_EQ(*extended, (Selection{{{"telemetry", std::nullopt}}}));
}

// A refusal points to the line of the part at fault: the member if it has a wrong value, the
// enclosing object if a member is missing, the second copy if something is given twice.
TEST(SelectionFile, RefusalsNameTheLineAndTheReason) {
    struct Case {
        const char* text;
        std::size_t line;
        // Just the beginning is compared, because after it a syntax error goes on with the JSON
        // parser's own details.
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
        {"{\"format\": \"korvane-selection\", \"version\": 1, \"tweaks\": [{\"id\": \"a\",\n \"x\": {\"k\": 1,\n \"k\": 2}}]}",
         3, "\"k\" is given twice in the same object"},
        {"{\"format\": \"korvane-selection\", \"version\": 1, \"tweaks\": []} {}", 1, "syntax error while parsing value"},
        {"{\"format\": \"korvane-selection\",\n \"version\": 1, \"tweaks\": [{\"id\": \"caf\xE9\"}]}", 2,
         "syntax error while parsing value - invalid string: ill-formed UTF-8 byte"},
    };
    for (const Case& c : cases) {
        const auto read = read_selection(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error().line, c.line) << c.text << "\n" << read.error().reason;
        EXPECT_TRUE(read.error().reason.starts_with(c.reason_start)) << c.text << "\n" << read.error().reason;
    }
}

TEST(SelectionFile, ErrorDescriptionNamesFileAndLine) {
    EXPECT_EQ(describe_selection_error("office.json", {3, "why"}), "office.json:3: why");
    EXPECT_EQ(describe_selection_error("-", {0, "why"}), "-: why");
}

// Hostile texts are refused before they cost much: a depth bomb as soon as it is one level too
// deep (so a megabyte of "[" is refused as fast as a short one), text over the cap before it is
// parsed at all.
TEST(SelectionFile, DeepOrLargeTextIsRefusedAtOnce) {
    // Exactly at the limit the text is parsed to the end and refused only for being a list, which
    // shows that the depth check has not yet struck.
    const std::string nested_at_cap = std::string(kSelectionMaxDepth, '[') + std::string(kSelectionMaxDepth, ']');
    EXPECT_EQ(read_selection(nested_at_cap).error().reason, "not a selection file: the file must hold one JSON object");

    std::string deep_objects;
    // Forty objects are opened and none is closed. The depth refusal must come before the parser
    // can reach the end and complain about that.
    for (int i = 0; i < 40; ++i) deep_objects += "{\"a\": ";
    struct Case {
        const char* name;
        std::string text;
        std::size_t line;
        std::string reason;
    };
    const Case cases[] = {
        {"one level too deep", std::string(kSelectionMaxDepth + 1, '[') + std::string(kSelectionMaxDepth + 1, ']'), 1,
         "lists and objects nest more than 32 levels deep"},
        {"a megabyte of [", std::string(kSelectionFileCap, '['), 1, "lists and objects nest more than 32 levels deep"},
        {"objects, deep inside a valid file, on line 3",
         "{\"format\": \"korvane-selection\", \"version\": 1,\n\"tweaks\": [],\n\"x\": " + deep_objects,
         3, "lists and objects nest more than 32 levels deep"},
        {"over the cap", std::string(kSelectionFileCap + 1, ' '), 0,
         "the file is larger than 1024 KB, too large for a selection file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = std::chrono::steady_clock::now();
        const auto read = read_selection(c.text);
        // The bound is on time because the reasons alone would not show whether the whole text had
        // been worked through first.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 100ms);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().line, c.line);
        EXPECT_EQ(read.error().reason, c.reason);
    }

    // At the cap exactly: parsed (white space around a valid selection).
    std::string at_cap = "{\"format\": \"korvane-selection\", \"version\": 1, \"tweaks\": [{\"id\": \"a\"}]}";
    // Pads with spaces to the last size allowed; one more byte gives the refusal above.
    at_cap.resize(kSelectionFileCap, ' ');
    EXPECT_TRUE(read_selection(at_cap).ok());
}

// Gives each test a new folder with a random name, so runs at the same time do not meet, and
// removes it with its contents afterwards.
class SelectionFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device device;
        folder_ = fs::temp_directory_path() / ("korvane-selection-" + std::to_string(device()) + "-" + std::to_string(device()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        fs::remove_all(folder_, ignored);
    }
    // Binary mode keeps the bytes as given; text mode on Windows would turn each line feed into
    // two bytes and change the size. The stream is a temporary that ends with its statement, so
    // the file is flushed and closed before its path is returned.
    fs::path put(const std::string& name, const std::string& bytes) const {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return folder_ / name;
    }
    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
};

// The name in a refusal is the second argument, not the path. All the refused files are shown as
// "shown.json", a name none of them has.
TEST_F(SelectionFileOnDisk, ReadsTheFileAndNamesItInEveryRefusal) {
    const auto read = read_selection_file(put("office.json", write_selection({{{"telemetry", std::nullopt}}})), "office.json");
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, (Selection{{{"telemetry", std::nullopt}}}));

    struct Case {
        const char* name;
        fs::path file;
        std::string refusal_start;
    };
    // Only a refusal from within the text carries a line number, as in "shown.json:2:". The size,
    // the kind of file and a failed open concern the file as a whole. The missing file's text is
    // cut short because the system's own message follows.
    const Case cases[] = {
        {"not JSON", put("bad.json", "{\n  oops"), "shown.json:2: syntax error while parsing object key"},
        {"over the cap", put("big.json", std::string(kSelectionFileCap + 1, ' ')),
         "shown.json: the file is larger than 1024 KB, too large for a selection file"},
        {"a folder", folder(), "shown.json: the file cannot be read: it is a folder, a pipe or a device, not a regular file"},
        {"missing", folder() / "missing.json", "shown.json: the file cannot be read: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refused = read_selection_file(c.file, "shown.json");
        ASSERT_FALSE(refused.ok());
        EXPECT_TRUE(refused.error().starts_with(c.refusal_start)) << refused.error();
    }
    // Code 2 means "file not found" both on Windows and as the POSIX ENOENT, so the check holds on
    // either host.
    EXPECT_TRUE(read_selection_file(folder() / "missing.json", "shown.json").error().ends_with("(os error 2)"));
}

}  // namespace
}  // namespace korvane::tweaks
