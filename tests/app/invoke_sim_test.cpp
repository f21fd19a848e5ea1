// `korvane invoke` as a process: reply on stdout, events on stderr, exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "core/bridge/json.h"
#include "tests/support/fake_powershell.h"
#include "tests/support/registry_sandbox.h"

namespace korvane::app {
namespace {

struct Invocation {
    int code;
    std::string out;
    std::vector<std::string> err_lines;
};

class InvokeTest : public testing::RegistrySandbox {
protected:
    Invocation invoke(const std::string& args) {
        const auto err_file = sim_root() / "stderr.txt";
        FILE* pipe = popen((std::string(KORVANE_EXE) + " invoke " + args + " 2>'" + err_file.string() + "'").c_str(), "r");
        std::string out;
        std::array<char, 4096> buffer{};
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
        const int code = WEXITSTATUS(pclose(pipe));
        std::ifstream in(err_file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return {code, out, lines};
    }
    testing::FakePowerShell powershell_;
};

TEST_F(InvokeTest, RejectedCommandPrintsTheTextAndExitsOne) {
    const Invocation save = invoke("save_log '{}'");
    EXPECT_EQ(save.code, 1);
    EXPECT_EQ(save.out, "\"invalid args `entries` for command `save_log`: missing field `entries`\"\n");
    EXPECT_FALSE(std::filesystem::exists(sim_root() / "Users/Me/AppData/Roaming/Korvane/audit-log.json"));

    const Invocation unknown = invoke("no_such_command");
    EXPECT_EQ(unknown.code, 1);
    EXPECT_EQ(unknown.out, "\"command no_such_command not found\"\n");
}

TEST_F(InvokeTest, ResolvedCommandPrintsTheValue) {
    const Invocation save = invoke("save_log '{\"entries\": [\"one\", \"tw\\\"o\"]}'");
    EXPECT_EQ(save.code, 0);
    EXPECT_EQ(save.out, "null\n");
    const Invocation load = invoke("load_log");
    EXPECT_EQ(load.code, 0);
    EXPECT_EQ(load.out, "[\"one\",\"tw\\\"o\"]\n");
}

TEST_F(InvokeTest, TaskCommandIsAwaitedAndEventsGoToStandardError) {
    const Invocation batch = invoke(
        R"(apply_tweaks_batch '{"items": [{"id": "a", "def": {"apply_script": "fake:exit=0"}}, {"id": "b", "def": {}}]}')");
    EXPECT_EQ(batch.code, 0);
    EXPECT_EQ(batch.out, "[[\"a\",null],[\"b\",null]]\n");
    ASSERT_EQ(batch.err_lines.size(), 4u);
    EXPECT_EQ(Json::parse(batch.err_lines[0]),
              Json::parse(R"({"event":"tweak-progress","payload":{"id":"a","index":0,"total":2,"status":"applying","error":null}})"));
    EXPECT_EQ(invoke("get_applied_tweaks").out, "[\"a\",\"b\"]\n");
}

TEST_F(InvokeTest, UsageErrorsExitTwo) {
    EXPECT_EQ(invoke("").code, 2);
    EXPECT_EQ(invoke("load_log 'not json'").code, 2);
    EXPECT_EQ(invoke("load_log '[1]'").code, 2);
    EXPECT_EQ(invoke("load_log '{}' extra").code, 2);
}

}  // namespace
}  // namespace korvane::app
