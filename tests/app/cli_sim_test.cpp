// The program as a process: exit codes and what it prints.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "app/build_check.h"
#include "build_settings.h"
#include "tests/support/registry_sandbox.h"

namespace korvane::app {
namespace {

struct ProcessRun {
    int code;
    std::string out;
    std::string err;
};

class CliTest : public testing::RegistrySandbox {
protected:
    // The command goes through the shell, so callers quote their own arguments. popen carries only
    // standard output; standard error goes to a file that each run overwrites.
    ProcessRun korvane(const std::string& args) {
        const auto err_file = sim_root() / "stderr.txt";
        FILE* pipe = popen((std::string(KORVANE_EXE) + " " + args + " 2>'" + err_file.string() + "'").c_str(), "r");
        std::string out;
        std::array<char, 4096> buffer{};
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
        // pclose waits for the program to end, so the error file is complete when it is read
        // below.
        const int code = WEXITSTATUS(pclose(pipe));
        std::ifstream in(err_file);
        return {code, out, std::string(std::istreambuf_iterator<char>(in), {})};
    }
};

TEST_F(CliTest, OlderWindowsIsRefusedWithTheMessageBoxAndExitCodeOne) {
    // The program's own reg command lowers the build. The change outlives that process, so the
    // next run sees it.
    ASSERT_EQ(korvane("reg add \"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\" /v CurrentBuildNumber "
                      "/d 9600 /f").code, 0);
    const ProcessRun refused = korvane("");
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, "") << "nothing starts on a refused system";
    EXPECT_EQ(refused.err, std::string(kRefusalCaption) + "\n" + std::string(kRefusalText) + "\n");
    // The caption is also compared as literal text, because the check above uses the program's own
    // constants and would follow a change to them. rfind from position 0 matches only at the
    // start.
    EXPECT_EQ(refused.err.rfind("Korvane \xE2\x80\x94 Unsupported Operating System\n", 0), 0u);
}

// Starting the application itself is in tests/shell/serve_mode_sim_test.cpp.
TEST_F(CliTest, VersionAndUsageAnswer) {
    // The tests' build trusts the development keys: it says so, and names the service it talks to.
    EXPECT_EQ(korvane("--version").out,
              "Korvane 0.1.79 (test build: development keys, service " KORVANE_BUILD_SERVICE_URL ")\n");
    // The child process inherits this variable, and its address replaces the compiled one in the
    // answer.
    EXPECT_EQ(::setenv("KORVANE_SERVICE_URL", "http://127.0.0.1:9", 1), 0);
    EXPECT_EQ(korvane("--version").out, "Korvane 0.1.79 (test build: development keys, service http://127.0.0.1:9)\n");
    ::unsetenv("KORVANE_SERVICE_URL");
    EXPECT_EQ(korvane("--help").code, 0);
    const ProcessRun unknown = korvane("--bogus");
    // Wrong usage exits with 2, apart from the 1 of a refused system.
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("Usage:"), std::string::npos);
}

}  // namespace
}  // namespace korvane::app
