/*
 * Checks how the two output streams of the listing script become either an array of restore points
 * or one error text. A table of cases drives read_restore_point_listing directly, without starting
 * a process: points win over the error stream, the error stream wins over the fixed "no points"
 * text, and output that cannot be read gives a parse error that quotes it. Two further tests look
 * closer at the parse error, at its exact wording for a missing key and at its being valid UTF-8
 * when the output breaks inside a character.
 */
#include "services/restore_points/listing.h"

#include <gtest/gtest.h>

namespace korvane::services::restore_points {
namespace {

using namespace std::string_literals;

// The three escaped bytes are the em dash in UTF-8. The table loop also uses this text as a
// marker: an expected error that starts with it is compared as the end of the reply, not as the
// whole.
const std::string kEmDashRaw = " \xE2\x80\x94 raw: ";
const std::string kNoPoints = "No restore points returned. Make sure Korvane is running as Administrator.";

// A non-null expected_points means the listing must succeed, and expected_error is then not looked
// at. With null there, expected_error decides how the refusal is compared.
struct ListingCase {
    const char* what;
    // The streams are std::string and not const char*, because two cases hold a NUL byte that
    // would cut a C string short.
    std::string stdout_bytes;
    std::string stderr_bytes;
    const char* expected_points;  // JSON text; null when the listing rejects
    std::string expected_error;   // the whole text, or for parse errors the part after the message
};

TEST(RestorePointListingTest, ReadsTheWireFormatOrRejects) {
    const ListingCase cases[] = {
        {"nothing at all", "", "", nullptr, kNoPoints},
        {"empty array with a line break", "[]\r\n", "", nullptr, kNoPoints},
        {"null", " null ", "  \n", nullptr, kNoPoints},
        {"error stream wins over the fixed text", "", "  Access denied\r\n", nullptr,
         "PowerShell error: Access denied"},
        {"error stream with an empty array", "[]", "boom", nullptr, "PowerShell error: boom"},
        {"order kept, white space around", "\r\n [{\"seq\":7,\"desc\":\"b\",\"time\":\"2\"},{\"seq\":3,\"desc\":\"a\",\"time\":\"1\"}] \r\n",
         "ignored", R"([{"sequence_number":7,"description":"b","creation_time":"2"},{"sequence_number":3,"description":"a","creation_time":"1"}])",
         ""},
        {"escaped quotes and backslashes", R"([{"seq":1,"desc":"C:\\x \"q\"","time":"20260101120000.000000-000"}])", "",
         R"([{"sequence_number":1,"description":"C:\\x \"q\"","creation_time":"20260101120000.000000-000"}])", ""},
        {"other keys ignored, largest u32", R"([{"time":"t","extra":[1],"desc":"d","seq":4294967295}])", "",
         R"([{"sequence_number":4294967295,"description":"d","creation_time":"t"}])", ""},
        {"invalid UTF-8 becomes U+FFFD", "[{\"seq\":1,\"desc\":\"a\xFF\",\"time\":\"t\"}]", "",
         "[{\"sequence_number\":1,\"description\":\"a\xEF\xBF\xBD\",\"creation_time\":\"t\"}]", ""},
        {"raw tab", "[{\"seq\":1,\"desc\":\"a\tb\",\"time\":\"t\"}]", "", nullptr,
         kEmDashRaw + "[{\"seq\":1,\"desc\":\"a\tb\",\"time\":\"t\"}]"},
        {"raw line break", "[{\"seq\":1,\"desc\":\"a\nb\",\"time\":\"t\"}]", "", nullptr,
         kEmDashRaw + "[{\"seq\":1,\"desc\":\"a\nb\",\"time\":\"t\"}]"},
        {"text after the array", R"([{"seq":1,"desc":"d","time":"t"}] x)", "", nullptr,
         kEmDashRaw + R"([{"seq":1,"desc":"d","time":"t"}] x)"},
        {"missing key", R"([{"seq":1,"time":"t"}])", "", nullptr, kEmDashRaw + R"([{"seq":1,"time":"t"}])"},
        {"seq as text", R"([{"seq":"1","desc":"d","time":"t"}])", "", nullptr,
         kEmDashRaw + R"([{"seq":"1","desc":"d","time":"t"}])"},
        {"seq above u32", R"([{"seq":4294967296,"desc":"d","time":"t"}])", "", nullptr,
         kEmDashRaw + R"([{"seq":4294967296,"desc":"d","time":"t"}])"},
        {"negative seq", R"([{"seq":-1,"desc":"d","time":"t"}])", "", nullptr,
         kEmDashRaw + R"([{"seq":-1,"desc":"d","time":"t"}])"},
        {"fractional seq", R"([{"seq":1.0,"desc":"d","time":"t"}])", "", nullptr,
         kEmDashRaw + R"([{"seq":1.0,"desc":"d","time":"t"}])"},
        {"time not a string", R"([{"seq":1,"desc":"d","time":5}])", "", nullptr,
         kEmDashRaw + R"([{"seq":1,"desc":"d","time":5}])"},
        {"one object, not an array", R"({"seq":1,"desc":"d","time":"t"})", "", nullptr,
         kEmDashRaw + R"({"seq":1,"desc":"d","time":"t"})"},
        {"array of numbers", "[1]", "", nullptr, kEmDashRaw + "[1]"},
        {"empty array with white space inside", "[ \r\n ]", "", nullptr, kNoPoints},
        {"empty array written otherwise, error stream", "[\t]", "denied", nullptr, "PowerShell error: denied"},
        // The JSON reader would stop at a NUL and take "[]" for the whole output.
        {"NUL after an empty array", "[]\n\0]"s, "", nullptr, kEmDashRaw + "[]\n\0]"s},
        {"NUL after the points", R"([{"seq":1,"desc":"d","time":"t"}])" + "\0junk"s, "", nullptr,
         kEmDashRaw + R"([{"seq":1,"desc":"d","time":"t"}])" + "\0junk"s},
    };
    for (const ListingCase& c : cases) {
        // The ASSERT checks below end the whole test at the first bad row, so the trace is what
        // tells which row it was.
        SCOPED_TRACE(c.what);
        const Reply reply = read_restore_point_listing(c.stdout_bytes, c.stderr_bytes);
        if (c.expected_points != nullptr) {
            ASSERT_TRUE(reply.ok()) << reply.error();
            // Comparing the dumped text also checks the order of the keys and of the points.
            // Parsing the expected text first removes differences in spacing and in the way
            // characters are escaped.
            EXPECT_EQ(reply->dump(), Json::parse(c.expected_points).dump());
            continue;
        }
        ASSERT_FALSE(reply.ok());
        if (c.expected_error.starts_with(kEmDashRaw)) {
            // "Parse error: <the reader's message> — raw: <trimmed output>"
            EXPECT_TRUE(reply.error().starts_with("Parse error: ")) << reply.error();
            // The raw part is the output with the white space around it trimmed, but otherwise
            // byte for byte, including a NUL and what follows it.
            EXPECT_TRUE(reply.error().ends_with(c.expected_error)) << reply.error();
            // The reader's message in the middle must not be empty. For the output "[1]" the
            // prefix is 13 bytes and the ending 10 + 3, so the error must be longer than 26 bytes.
            EXPECT_GT(reply.error().size(), std::string("Parse error: ").size() + c.expected_error.size());
        } else {
            EXPECT_EQ(reply.error(), c.expected_error);
        }
    }
}

// The table accepts any non-empty reader message; this case pins one down in full, with the wire
// name `desc` and not the reply's `description`.
TEST(RestorePointListingTest, ParseErrorNamesWhatIsWrong) {
    const Reply missing = read_restore_point_listing(R"([{"seq":1,"time":"t"}])", "");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Parse error: missing field `desc`" + kEmDashRaw + R"([{"seq":1,"time":"t"}])");
}

// The reader's message quotes the last bytes it read; output that breaks off inside a character
// (here the first byte of "€") must still give a refusal the bridge can carry as JSON text.
TEST(RestorePointListingTest, ParseErrorInsideACharacterIsValidUtf8) {
    // A whole three-byte character where no value may start, a three-byte sequence broken by a
    // control byte, and a four-byte character inside an array.
    for (const std::string output : {"\xE2\x82\xAC", "\xE3\x80\x01 ", "[\xF0\x9F\x98\x80]"}) {
        SCOPED_TRACE(output);
        const Reply reply = read_restore_point_listing(output, "");
        ASSERT_FALSE(reply.ok());
        EXPECT_TRUE(reply.error().starts_with("Parse error: ")) << reply.error();
        // The strict handler throws on invalid UTF-8 instead of replacing it, so a dump that does
        // not throw proves the error text is valid.
        EXPECT_NO_THROW((void)Json(reply.error()).dump(-1, ' ', false, Json::error_handler_t::strict)) << reply.error();
    }
}

}  // namespace
}  // namespace korvane::services::restore_points
