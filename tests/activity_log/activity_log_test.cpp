// The activity log's file on both hosts: under Wine it lands in the prefix's real roaming folder.
#include "core/activity_log/activity_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os_error.h"
#include "tests/activity_log/log_folder_sandbox.h"

namespace korvane::activity_log {
namespace {

using Lines = std::vector<std::string>;
class ActivityLogTest : public testing::LogFolderSandbox {};

TEST_F(ActivityLogTest, FirstLoadCreatesTheFolderAndFirstSaveTheFile) {
    ASSERT_FALSE(std::filesystem::exists(folder()));

    EXPECT_EQ(load_log(), Lines{});
    EXPECT_TRUE(std::filesystem::is_directory(folder()));
    EXPECT_FALSE(std::filesystem::exists(log_file()));

    const auto saved = save_log({"[14:05:09] Complete"});
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(log_file_bytes(), R"(["[14:05:09] Complete"])");
    EXPECT_EQ(folder_entries(), Lines{"audit-log.json"});
}

TEST_F(ActivityLogTest, SavedFileIsTheCompactArrayAndLoadsBackUnchanged) {
    struct Case {
        const char* name;
        Lines entries;
        std::string file;
    };
    // Longest first: each save must replace the whole of the previous, longer content.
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
        const auto saved = save_log(c.entries);
        ASSERT_TRUE(saved.ok()) << saved.error();
        EXPECT_EQ(log_file_bytes(), c.file);
        EXPECT_EQ(load_log(), c.entries);
    }
    EXPECT_EQ(folder_entries(), Lines{"audit-log.json"});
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
        EXPECT_EQ(log_file_bytes(), c.file);
    }
}

// A log that exists but cannot be read is the user's history all the same: the load says so
// and no save writes over it until a load has read it.
TEST_F(ActivityLogTest, UnreadableFileIsReportedAndNotWrittenOver) {
    std::filesystem::create_directories(log_file());  // a folder in the file's place: refused (5)
    const auto loaded = load_log_checked();
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), "Cannot read the activity log: " + platform::system_error_text(5));
    const auto saved = save_log({"[14:05:09] Complete"});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "The activity log could not be read, so it is kept as it is");
    EXPECT_TRUE(std::filesystem::is_directory(log_file()));

    std::filesystem::remove(log_file());
    ASSERT_TRUE(load_log_checked().ok());  // nothing stored: a save may start the file
    EXPECT_TRUE(save_log({"[14:05:09] Complete"}).ok());
}

TEST_F(ActivityLogTest, KeepsEveryLineItIsGiven) {
    Lines entries;
    for (int i = 0; i < 500; ++i) entries.push_back("[12:00:00] line " + std::to_string(i));
    ASSERT_TRUE(save_log(entries).ok());
    EXPECT_EQ(load_log(), entries);
}

TEST_F(ActivityLogTest, KorvaneBeingAFileLeavesNoPath) {
    std::filesystem::create_directories(roaming());
    std::ofstream(folder(), std::ios::binary) << "not a folder";

    EXPECT_EQ(load_log(), Lines{});
    const auto saved = save_log({"a"});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "Cannot resolve AppData path");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder()));
}

TEST_F(ActivityLogTest, FailedWriteReportsTheSystemTextAndLeavesNoTemporaryFile) {
    std::filesystem::create_directories(log_file());

    const auto saved = save_log({"a"});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), platform::system_error_text(platform::win32_error::kAccessDenied));
    EXPECT_EQ(folder_entries(), Lines{"audit-log.json"});
    EXPECT_TRUE(std::filesystem::is_directory(log_file()));
}

}  // namespace
}  // namespace korvane::activity_log
