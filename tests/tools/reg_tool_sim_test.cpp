/*
 * Runs the registry tool's entry point in process, with string streams for its console, and holds
 * its exit codes and output to fixed text. The tests pass their command lines through one helper
 * that returns the code with the text of both output streams. Calls within a test build on each
 * other: what one command adds, a later query or delete finds, so their order matters.
 */
#include "tools/sim-reg/reg_tool.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/registry_sandbox.h"

namespace korvane::tools {
namespace {

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

class RegToolTest : public testing::RegistrySandbox {
protected:
    // `input` stands for what the user types at a question; left empty, the tool would read end of
    // input at once.
    Outcome reg(std::vector<std::string> args, const std::string& input = "") {
        std::istringstream in(input);
        std::ostringstream out, err;
        const int code = run_reg_tool(args, in, out, err);
        return {code, out.str(), err.str()};
    }
    std::string key() const { return "HKCU\\" + base(); }
};

TEST_F(RegToolTest, EveryTypeRoundTripsInRegExeFormat) {
    struct Case {
        const char* type;
        const char* data;
        const char* shown;
    };
    // Numbers go in as decimal or hex and come out as lower-case hex without padding, so
    // 4294967295 and 0xFFFFFFFF both show 0xffffffff; binary data comes out in upper case.
    const Case cases[] = {
        {"REG_SZ", "hello world", "hello world"},
        {"REG_SZ", "", ""},
        {"REG_EXPAND_SZ", "%SystemRoot%\\x", "%SystemRoot%\\x"},
        {"REG_DWORD", "1", "0x1"},
        {"REG_DWORD", "0xFFFFFFFF", "0xffffffff"},
        {"REG_DWORD", "4294967295", "0xffffffff"},
        {"REG_QWORD", "0x100000000", "0x100000000"},
        {"REG_BINARY", "0102ff", "0102FF"},
        {"REG_MULTI_SZ", "one\\0two", "one\\0two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.data);
        // Each case writes the same value name, so from the second on this also overwrites a
        // value, at times one of another type, which /f allows without a question.
        const Outcome added = reg({"add", key(), "/v", "Name", "/t", c.type, "/d", c.data, "/f"});
        ASSERT_EQ(added.code, 0) << added.err;
        EXPECT_EQ(added.out, "The operation completed successfully.\n");
        const Outcome queried = reg({"query", key(), "/v", "Name"});
        ASSERT_EQ(queried.code, 0);
        EXPECT_EQ(queried.out, "\nHKEY_CURRENT_USER\\" + base() + "\n    Name    " + c.type + "    " +
                                   c.shown + "\n\n");
    }
}

TEST_F(RegToolTest, QueryListsValuesThenSubkeys) {
    // The subkey is created before the values, so its place at the end of the listing is the
    // tool's order and not that of creation.
    ASSERT_EQ(reg({"add", key() + "\\Sub", "/f"}).code, 0);
    ASSERT_EQ(reg({"add", key(), "/ve", "/d", "dflt", "/f"}).code, 0);
    ASSERT_EQ(reg({"add", key(), "/v", "N", "/t", "REG_DWORD", "/d", "16", "/f"}).code, 0);
    const Outcome listing = reg({"query", key()});
    EXPECT_EQ(listing.code, 0);
    const std::string full = "HKEY_CURRENT_USER\\" + base();
    EXPECT_EQ(listing.out, "\n" + full + "\n    (Default)    REG_SZ    dflt\n    N    REG_DWORD    0x10\n\n" +
                               full + "\\Sub\n");
}

TEST_F(RegToolTest, FailuresExitWithOneAndSayWhy) {
    struct Case {
        std::vector<std::string> args;
        std::string error_start;
    };
    const Case cases[] = {
        {{"query", "HKCU\\" + base() + "\\Missing"}, "ERROR: The system was unable to find"},
        {{"add", "HKCU\\" + base(), "/v", "x", "/t", "REG_DWORD", "/d", "abc", "/f"}, "ERROR: Invalid syntax."},
        {{"add", "HKCU\\" + base(), "/v", "x", "/t", "REG_BOGUS", "/d", "1", "/f"}, "ERROR: Invalid syntax."},
        {{"add", "HKXX\\Software", "/f"}, "ERROR: Invalid key name."},
        {{"frobnicate", "HKCU\\Software"}, "ERROR: Invalid syntax."},
        {{"query"}, "ERROR: Invalid syntax."},
    };
    for (const Case& c : cases) {
        const Outcome outcome = reg(c.args);
        EXPECT_EQ(outcome.code, 1) << c.args[0];
        // rfind from position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(outcome.err.rfind(c.error_start, 0), 0u) << outcome.err;
    }
    // Takes administrator rights away for the rest of the test, so it comes after the cases above;
    // a write under HKLM is then refused.
    write_machine_json(R"({"elevated": false})");
    const Outcome denied = reg({"add", "HKLM\\SOFTWARE\\X", "/v", "v", "/d", "1", "/f"});
    EXPECT_EQ(denied.code, 1);
    EXPECT_EQ(denied.err, "ERROR: Access is denied.\n");
}

TEST_F(RegToolTest, DeleteRemovesValuesAndKeysAndAsksWithoutForce) {
    ASSERT_EQ(reg({"add", key() + "\\Child", "/v", "a", "/d", "1", "/f"}).code, 0);
    ASSERT_EQ(reg({"add", key(), "/v", "b", "/d", "2", "/f"}).code, 0);

    // Declining is not a failure: the exit code is 0, as it is after a real deletion, so only the
    // query that follows tells the two apart.
    EXPECT_EQ(reg({"delete", key(), "/v", "b"}, "no\n").code, 0);
    EXPECT_EQ(reg({"query", key(), "/v", "b"}).code, 0) << "answering no keeps the value";
    EXPECT_EQ(reg({"delete", key(), "/v", "b"}, "yes\n").code, 0);
    EXPECT_EQ(reg({"query", key(), "/v", "b"}).code, 1);

    EXPECT_EQ(reg({"delete", key(), "/f"}).code, 0);
    EXPECT_EQ(reg({"query", key() + "\\Child"}).code, 1);
    EXPECT_EQ(reg({"delete", key(), "/f"}).code, 1) << "already gone";
}

TEST_F(RegToolTest, PretendingToBeAnOlderWindowsIsOneCommand) {
    const Outcome set = reg({"add", "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "/v",
                             "CurrentBuildNumber", "/t", "REG_SZ", "/d", "19045", "/f"});
    ASSERT_EQ(set.code, 0);
    // Key and value name are looked up without regard to case, and the value name is shown as the
    // query spelled it, not as it was stored.
    const Outcome shown = reg({"query", "hklm\\software\\microsoft\\windows nt\\currentversion", "/v",
                               "currentbuildnumber"});
    EXPECT_NE(shown.out.find("    currentbuildnumber    REG_SZ    19045\n"), std::string::npos);
}

}  // namespace
}  // namespace korvane::tools
