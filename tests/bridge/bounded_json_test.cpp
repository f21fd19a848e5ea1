// The one reader every JSON text from outside goes through: size, then depth, then JSON.
#include "core/bridge/bounded_json.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane::bridge {
namespace {

TEST(BoundedJsonTest, RefusesWhatIsTooLargeTooDeepOrNotJsonAndReadsTheRest) {
    // The same 1048576 brackets serve two cases. Under a cap of 2 MiB they pass the size check and
    // are refused for depth. Under a cap of 1048575 they break both limits, and the size text must
    // win because size is looked at before depth.
    const std::string megabyte_of_brackets(1024 * 1024, '[');
    const struct {
        const char* name;
        std::string text;
        JsonLimits limits;
        const char* refusal;  // nullptr: read
    } cases[] = {
        {"an object at its depth", R"({"a": [{"b": 1}]})", {64, 3}, nullptr},
        {"brackets inside strings do not count", R"({"a": "[[[[{{{{"})", {64, 1}, nullptr},
        {"escaped quotes keep the string open", R"(["\"[[[[", 1])", {64, 1}, nullptr},
        {"one level too deep", R"({"a": [{"b": 1}]})", {64, 2}, "nests deeper than 2 levels"},
        {"1 MiB of [", megabyte_of_brackets, {2 * 1024 * 1024, 64}, "nests deeper than 64 levels"},
        {"over the size", megabyte_of_brackets, {1024 * 1024 - 1, 64}, "is larger than 1048575 bytes"},
        {"a byte over a tiny cap", "[]", {1, 64}, "is larger than 1 bytes"},
        {"cut short", R"({"a": )", {64, 8}, "is not JSON"},
        {"trailing text", "{} {}", {64, 8}, "is not JSON"},
        {"a NUL and more after a whole text", std::string("{}\0{}", 5), {64, 8}, "is not JSON"},
        {"invalid UTF-8", "[\"\xff\"]", {64, 8}, "is not JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = read_bounded_json(c.text, c.limits);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(read) << read.error().reason;
        } else {
            // Ends the test if the text was read after all, since the next line needs an error to
            // compare.
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().reason, c.refusal);
        }
    }
    // An exact multiple is worded in the larger unit: 16 * 1024 * 1024 bytes gives "16 MiB", not
    // "16384 KiB", while 64 * 1024 bytes stays in KiB.
    EXPECT_EQ(size_text(16 * 1024 * 1024), "16 MiB");
    EXPECT_EQ(size_text(64 * 1024), "64 KiB");
}

}  // namespace
}  // namespace korvane::bridge
