// The activity log's file on both hosts: under Wine it lands in the prefix's real roaming folder.
#include "core/activity_log/activity_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/os_error.h"
#include "tests/activity_log/log_folder_sandbox.h"

namespace korvane::activity_log {
namespace {

using Lines = std::vector<std::string>;
// Tests compare messages with the time cut off, because the clock differs from run to run. The
// base class starts each one without a Korvane folder.
class ActivityLogTest : public testing::LogFolderSandbox {
protected:
    // The lines without their "[HH:MM:SS] " prefix, which must be there on every one.
    static Lines messages_of(const Lines& lines) {
        // The hour is 00 to 19 or 20 to 23, so 24:00:00 is refused. Group 1 is that hour and group
        // 2 the message; [\s\S] is used because a dot would not match a line break inside a
        // message.
        static const std::regex kLine(R"(\[([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\] ([\s\S]*))");
        Lines messages;
        for (const std::string& line : lines) {
            std::smatch match;
            if (!std::regex_match(line, match, kLine)) {
                // ADD_FAILURE records the failure without returning. The bad line is skipped, so
                // the result is shorter than the input.
                ADD_FAILURE() << "not an activity line: " << line;
                continue;
            }
            messages.push_back(match[2]);
        }
        return messages;
    }

    // The folder must exist, because folder_entries iterates it and throws otherwise. The names
    // come back sorted.
    std::vector<std::string> set_aside_names() const {
        std::vector<std::string> names;
        for (const std::string& name : folder_entries()) {
            if (name.starts_with(kDamagedPrefix)) names.push_back(name);
        }
        return names;
    }
};

TEST_F(ActivityLogTest, LineIsTheTimeOfDayAndTheMessage) {
    EXPECT_EQ(messages_of({activity_line("✓ Complete")}), Lines{"✓ Complete"});
    // An empty message still gets its time and the space after it: the result is one empty
    // message, not an empty list.
    EXPECT_EQ(messages_of({activity_line("")}), Lines{""});
}

TEST_F(ActivityLogTest, FirstLoadCreatesTheFolderAndFirstAppendTheFile) {
    ASSERT_FALSE(std::filesystem::exists(folder()));

    EXPECT_EQ(load_log(), Lines{});
    EXPECT_TRUE(std::filesystem::is_directory(folder()));
    // Loading creates the folder but no file, so a missing file counts as an empty log.
    EXPECT_FALSE(std::filesystem::exists(log_file()));

    const auto appended = append_log({"Complete"});
    ASSERT_TRUE(appended.ok()) << appended.error();
    EXPECT_EQ(messages_of(*appended), Lines{"Complete"});
    EXPECT_EQ(log_file_bytes(), log_file_text(*appended));
    // Comparing the whole listing also catches a temporary file left behind by the append.
    EXPECT_EQ(folder_entries(), Lines{"audit-log.json"});
}

TEST_F(ActivityLogTest, FileIsTheCompactArrayAndLoadsBackUnchanged) {
    struct Case {
        const char* name;
        Lines entries;
        std::string file;
    };
    const Case cases[] = {
        {"escapes and non-ASCII",
         {"say \"hi\"", "C:\\Temp\\x", "a\tb\r\n", "\b\f\x01\x1f\x7f", std::string("a\0b", 3), "",
          "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xAE \xE6\x97\xA5\xE6\x9C\xAC", "a/b"},
         "[\"say \\\"hi\\\"\",\"C:\\\\Temp\\\\x\",\"a\\tb\\r\\n\",\"\\b\\f\\u0001\\u001f\x7f\","
         "\"a\\u0000b\",\"\",\"Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xAE \xE6\x97\xA5\xE6\x9C\xAC\","
         "\"a/b\"]"},
        {"newest first, order kept",
         {"[14:05:09] Complete", "[14:04:51] Applying 3 tweaks\xE2\x80\xA6"},
         "[\"[14:05:09] Complete\",\"[14:04:51] Applying 3 tweaks\xE2\x80\xA6\"]"},
        {"cleared log", {}, "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(log_file_text(c.entries), c.file);
        // Writing the bytes directly shows that loading does not ask for a time prefix: most of
        // these entries have none.
        write_log_file(c.file);
        EXPECT_EQ(load_log(), c.entries);
    }

    // What an append writes is that format, and reads back as the append answered it.
    const auto appended = append_log({"say \"hi\"", std::string("a\0b", 3), "Gr\xC3\xBC\xC3\x9F" "e"});
    ASSERT_TRUE(appended.ok()) << appended.error();
    EXPECT_EQ(log_file_bytes(), log_file_text(*appended));
    EXPECT_EQ(load_log(), *appended);
}

TEST_F(ActivityLogTest, LoadAcceptsOnlyAnArrayOfStringsAndLeavesOtherFilesAlone) {
    struct Case {
        const char* name;
        std::string file;
        Lines expected;
    };
    const Case cases[] = {
        {"white space around", " \t\r\n[\"a\" ,\r\n \"b\"]\n\t\r ", {"a", "b"}},
        {"escapes decoded", R"(["\u00fc\ud83c\udfae\/"])", {"\xC3\xBC\xF0\x9F\x8E\xAE/"}},
        {"empty file", "", {}},
        {"only white space", " \r\n", {}},
        {"byte-order mark", "\xEF\xBB\xBF[\"a\"]", {}},
        {"number among strings", R"(["a",1,"b"])", {}},
        {"null among strings", R"(["a",null])", {}},
        {"nested array", R"([["a"]])", {}},
        {"object", R"({"a":"b"})", {}},
        {"bare string", R"("a")", {}},
        {"second array", R"(["a"]["b"])", {}},
        {"trailing text", "[\"a\"] x", {}},
        {"trailing NUL", std::string("[\"a\"]\0", 6), {}},
        {"unterminated", R"(["a")", {}},
        {"invalid UTF-8", "[\"\xC3\x28\"]", {}},
        {"lone surrogate escape", R"(["\ud800"])", {}},
        {"raw control character", "[\"a\tb\"]", {}},
        {"form feed is not white space", "\f[\"a\"]", {}},
        {"comment", "/**/[\"a\"]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_log_file(c.file);
        EXPECT_EQ(load_log(), c.expected);
        // Even a rejected file keeps its bytes, since loading never repairs or replaces it.
        EXPECT_EQ(log_file_bytes(), c.file);
    }
}

TEST_F(ActivityLogTest, AppendPutsTheLastMessageOnTopAndKeepsTheNewest200) {
    ASSERT_TRUE(append_log({"first", "second", "third"}).ok());
    // Messages are passed oldest first but stored newest first, so one call reverses its own list.
    EXPECT_EQ(messages_of(load_log()), (Lines{"third", "second", "first"}));

    Lines expected;
    for (int i = 0; i < 201; ++i) {
        const auto appended = append_log({"line " + std::to_string(i)});
        ASSERT_TRUE(appended.ok()) << appended.error();
        // The expected list grows at the front, as the log does. It leaves out the three earlier
        // messages, which the limit has pushed out by the end.
        expected.insert(expected.begin(), "line " + std::to_string(i));
    }
    expected.resize(kLineLimit);  // "line 200" down to "line 1"; "line 0" and the first three dropped
    EXPECT_EQ(messages_of(load_log()), expected);

    // One call with more messages than the log holds keeps the last of them.
    Lines many;
    for (int i = 0; i < 250; ++i) many.push_back("many " + std::to_string(i));
    const auto appended = append_log(many);
    ASSERT_TRUE(appended.ok()) << appended.error();
    const Lines kept = messages_of(*appended);
    ASSERT_EQ(kept.size(), kLineLimit);
    EXPECT_EQ(kept.front(), "many 249");
    // Of the messages 0 to 249 the last 200 stay, 50 to 249, and the oldest of them is at the
    // back.
    EXPECT_EQ(kept.back(), "many 50");
}

TEST_F(ActivityLogTest, ClearEmptiesTheLog) {
    ASSERT_TRUE(append_log({"a", "b"}).ok());
    const auto cleared = clear_log();
    ASSERT_TRUE(cleared.ok()) << cleared.error();
    EXPECT_EQ(*cleared, Lines{});
    // Clearing leaves a file holding an empty array instead of deleting it, and adds no line about
    // the clearing.
    EXPECT_EQ(log_file_bytes(), "[]");
    EXPECT_EQ(load_log(), Lines{});
}

// A log that exists but cannot be read is the user's history all the same: the load says so and
// no change writes over it.
TEST_F(ActivityLogTest, UnreadableFileIsReportedAndNotWrittenOver) {
    std::filesystem::create_directories(log_file());  // a folder in the file's place: refused (222)
    const std::string refusal = "Cannot read the activity log: " + platform::file_error::not_regular_file(log_file()).message;
    // load_log_checked is used because load_log returns only lines and could not tell this refusal
    // from an empty log.
    const auto loaded = load_log_checked();
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), refusal);
    const auto appended = append_log({"Complete"});
    ASSERT_FALSE(appended.ok());
    // The append and the clear both answer with the read error, not "Cannot write": the change
    // stops at reading the old log.
    EXPECT_EQ(appended.error(), refusal);
    const auto cleared = clear_log();
    ASSERT_FALSE(cleared.ok());
    EXPECT_EQ(cleared.error(), refusal);
    EXPECT_TRUE(std::filesystem::is_directory(log_file()));

    // This remove deletes a directory only if it is empty, so it would throw had anything been put
    // inside.
    std::filesystem::remove(log_file());
    EXPECT_TRUE(append_log({"Complete"}).ok());
}

// A file that is not a log is set aside under a name of its own, byte for byte, and the log starts
// again with a line saying where it went; loading alone changes nothing.
TEST_F(ActivityLogTest, DamagedFileIsSetAsideBeforeAnyChange) {
    // The array is never closed and holds a number, so the text is not a log. Its first string is
    // intact, yet it is not rescued into the new log.
    const std::string damaged = "[\"[10:00:00] kept\", 12";
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        Result<Lines, std::string> (*change)();
        Lines expected_messages;
    };
    // The last expected message stops before the file name, which is known only after the change.
    // Clearing a damaged log does not end in an empty one: the notice stays as its single line.
    const Case cases[] = {
        {"append", [] { return append_log({"new"}); }, {"new", "⚠ The activity log could not be read; it was set aside as "}},
        {"clear", [] { return clear_log(); }, {"⚠ The activity log could not be read; it was set aside as "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied for each case, or the file set aside by the first would be counted
        // in the second.
        std::filesystem::remove_all(folder());
        write_log_file(damaged);
        EXPECT_EQ(load_log(), Lines{});
        EXPECT_EQ(log_file_bytes(), damaged);

        const auto changed = c.change();
        ASSERT_TRUE(changed.ok()) << changed.error();
        const auto aside = set_aside_names();
        ASSERT_EQ(aside.size(), 1u);
        Lines messages = messages_of(*changed);
        ASSERT_EQ(messages.size(), c.expected_messages.size());
        // The notice is the oldest line and so the last one. It is checked in full with the real
        // file name, then cut back to the table's text so that the whole list can be compared.
        EXPECT_EQ(messages.back(), c.expected_messages.back() + aside[0] + " and a new one started");
        messages.back() = c.expected_messages.back();
        EXPECT_EQ(messages, c.expected_messages);
        // Binary mode keeps Windows from translating line ends, which the byte-for-byte comparison
        // needs.
        std::ifstream in(folder() / aside[0], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
        EXPECT_EQ(load_log(), *changed);
    }

    // An empty file held nothing: it is simply started on.
    std::filesystem::remove_all(folder());
    write_log_file(" \n");
    const auto appended = append_log({"new"});
    ASSERT_TRUE(appended.ok());
    EXPECT_EQ(messages_of(*appended), Lines{"new"});
    // White space alone is not damage, so nothing is set aside and no notice joins the new line.
    EXPECT_EQ(set_aside_names(), Lines{});
}

TEST_F(ActivityLogTest, KorvaneBeingAFileLeavesNoPath) {
    std::filesystem::create_directories(roaming());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // log is loaded.
    std::ofstream(folder(), std::ios::binary) << "not a folder";

    EXPECT_EQ(load_log(), Lines{});
    // Both calls run, the append first, before the loop checks either result.
    for (const auto& changed : {append_log({"a"}), clear_log()}) {
        ASSERT_FALSE(changed.ok());
        EXPECT_EQ(changed.error(), "Cannot resolve AppData path");
    }
    // The file in the folder's place is neither deleted nor replaced by a folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder()));
}

}  // namespace
}  // namespace korvane::activity_log
