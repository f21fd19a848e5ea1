// Windows command-line quoting: each case is what CommandLineToArgvW turns back into the input.
#include "platform/command_line_quote.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane::platform {
namespace {

struct QuoteCase {
    const char* argument;
    const char* quoted;
};

TEST(CommandLineQuoteTest, QuotesOnlyWhereNeededAndEscapesBackslashesBeforeQuotes) {
    const QuoteCase cases[] = {
        {"", R"("")"},
        {"-NoProfile", "-NoProfile"},
        {R"(C:\Program Files\x)", R"("C:\Program Files\x")"},
        {R"(C:\dir\)", R"(C:\dir\)"},                  // no quoting, so a trailing backslash is plain
        {R"(C:\my dir\)", R"("C:\my dir\\")"},         // doubled: it precedes the closing quote
        {R"(C:\my dir\\)", R"("C:\my dir\\\\")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(a\"b)", R"("a\\\"b")"},                    // backslash then quote
        {R"(a\\"b)", R"("a\\\\\"b")"},
        {"\"", R"("\"")"},
        {"tab\there", "\"tab\there\""},
        {"line\nbreak\r\n", "\"line\nbreak\r\n\""},
        {"vertical\vtab", "\"vertical\vtab\""},
        {"caf\xC3\xA9 \xF0\x9F\x8E\xAE", "\"caf\xC3\xA9 \xF0\x9F\x8E\xAE\""},
        {R"(a\b\\c)", R"(a\b\\c)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quote_command_line_argument(c.argument), c.quoted) << "argument: " << c.argument;
    }
}

TEST(CommandLineQuoteTest, BuildsTheWholeCommandLine) {
    const std::vector<std::string> arguments = {"-Command", "Write-Output \"a b\"", ""};
    EXPECT_EQ(build_command_line("powershell", arguments), R"(powershell -Command "Write-Output \"a b\"" "")");
    EXPECT_EQ(build_command_line(R"(C:\Program Files\tool.exe)", {}), R"("C:\Program Files\tool.exe")");
}

}  // namespace
}  // namespace korvane::platform
