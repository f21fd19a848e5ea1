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
    // Runs the program through the shell, so `args` must already be quoted for it; the tests wrap
    // their JSON in single quotes. popen carries one stream only, so stderr goes to a file in the
    // sandbox while stdout comes back through the pipe.
    Invocation invoke(const std::string& args) {
        const auto err_file = sim_root() / "stderr.txt";
        FILE* pipe = popen((std::string(KORVANE_EXE) + " invoke " + args + " 2>'" + err_file.string() + "'").c_str(), "r");
        std::string out;
        std::array<char, 4096> buffer{};
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
        // pclose waits for the process to end, so the stderr file is complete before it is read
        // below. It returns a wait status, from which WEXITSTATUS takes the exit code.
        const int code = WEXITSTATUS(pclose(pipe));
        std::ifstream in(err_file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return {code, out, lines};
    }
    testing::FakePowerShell powershell_;
};

TEST_F(InvokeTest, RejectedCommandPrintsTheTextAndExitsOne) {
    const Invocation apply = invoke(R"(apply_tweak '{"tweakId": "mouse_acceleration", "tweakDef": {}}')");
    EXPECT_EQ(apply.code, 1);
    EXPECT_EQ(apply.out, "\"`tweakDef` is not accepted: Korvane applies tweaks only from its own catalogue; send the "
                         "tweak's id\"\n");
    // The refusal has to come before anything is recorded, so no audit log may exist afterwards.
    EXPECT_FALSE(std::filesystem::exists(sim_root() / "Users/Me/AppData/Roaming/Korvane/audit-log.json"));

    const Invocation unknown = invoke("no_such_command");
    EXPECT_EQ(unknown.code, 1);
    EXPECT_EQ(unknown.out, "\"command no_such_command not found\"\n");
}

TEST_F(InvokeTest, ResolvedCommandPrintsTheValue) {
    const Invocation apply = invoke(R"(apply_tweak '{"tweakId": "mouse_acceleration"}')");
    EXPECT_EQ(apply.code, 0);
    EXPECT_EQ(apply.out, "\"mouse_acceleration: applied\"\n");
    const Invocation load = invoke("load_log");
    EXPECT_EQ(load.code, 0);
    const Json lines = Json::parse(load.out);
    // One applied tweak leaves two lines, with the ✓ line at index 0 and the → line after it. Only
    // the line ends are compared, because what stands before the bracket is left open here.
    ASSERT_EQ(lines.size(), 2u) << load.out;
    EXPECT_TRUE(lines[0].get<std::string>().ends_with("] ✓ Fix Mouse Acceleration")) << lines[0];
    EXPECT_TRUE(lines[1].get<std::string>().ends_with("] → Fix Mouse Acceleration")) << lines[1];
    const Invocation clear = invoke("clear_log");
    EXPECT_EQ(clear.out, "null\n");
    // Each invoke is a process of its own, so the empty list shows that the clearing outlived the
    // process that did it.
    EXPECT_EQ(invoke("load_log").out, "[]\n");
}

TEST_F(InvokeTest, TaskCommandIsAwaitedAndEventsGoToStandardError) {
    const Invocation batch = invoke(
        R"(apply_tweaks_batch '{"items": [{"id": "mouse_acceleration"}, {"id": "sticky_keys"}], "restorePoint": "skip"}')");
    EXPECT_EQ(batch.code, 0);
    // Both sides are parsed first, so spacing in the reply does not matter.
    EXPECT_EQ(Json::parse(batch.out), Json::parse(R"({"outcome": "done",
        "results": [["mouse_acceleration", null], ["sticky_keys", null]], "skipped": [], "applied": 2, "failed": 0,
        "restore_point": {"status": "skipped", "reason": null}, "log_error": null})"));
    std::vector<Json> progress;
    std::vector<Json> logged;
    for (const std::string& line : batch.err_lines) {
        // Every stderr line has to be one JSON event. Whatever is not tweak-progress lands in
        // `logged`, so a stray kind of event would upset the count of three below.
        const Json event = Json::parse(line);
        (event["event"] == "tweak-progress" ? progress : logged).push_back(event);
    }
    ASSERT_EQ(progress.size(), 4u) << batch.err_lines.size();
    EXPECT_EQ(progress[0],
              Json::parse(R"({"event":"tweak-progress","payload":{"id":"mouse_acceleration","index":0,"total":2,"status":"applying","error":null}})"));
    // The log as it stands after each append: going on without a point, the start, the outcome.
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged.back()["event"], "activity-log");
    // The last event carries the whole log and not just its own addition: five lines after three
    // appends.
    EXPECT_EQ(logged.back()["payload"]["lines"].size(), 5u);
    EXPECT_EQ(invoke("get_applied_tweaks").out, "[\"mouse_acceleration\",\"sticky_keys\"]\n");
}

TEST_F(InvokeTest, UsageErrorsExitTwo) {
    // Code 2 is for calls that cannot be run as written: no command, text that is not JSON, JSON
    // that is not an object, or a surplus argument. A command that runs and is refused gives 1.
    EXPECT_EQ(invoke("").code, 2);
    EXPECT_EQ(invoke("load_log 'not json'").code, 2);
    EXPECT_EQ(invoke("load_log '[1]'").code, 2);
    EXPECT_EQ(invoke("load_log '{}' extra").code, 2);
}

}  // namespace
}  // namespace korvane::app
