// The order and decisions of an Explorer restart, over recorded steps: nothing is ended that
// cannot come back as its own user, and Explorer is started only when Windows did not bring it
// back. The real steps need a real Windows session (Wine's desktop is not a restartable shell).
#include "platform/explorer_restart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::platform {
namespace {

// Scripted steps for restart_shell: each override appends a line to log and returns the answer
// held in a public field. A test sets the fields, runs restart_shell and compares its result and
// the exact order of calls. The defaults describe the smooth case, an explorer.exe that is ended
// and comes back. Steps that take a process log its pid too, which shows that the process found
// first is the one handed on.
class RecordedSteps final : public ShellSteps {
public:
    std::optional<ShellProcess> shell = ShellProcess{4242, "explorer.exe"};
    // A default OsResult<void> is a success, so a test sets only the steps that must fail.
    OsResult<void> token_answer;
    OsResult<void> task_answer;
    OsResult<void> end_answer;
    bool comes_back = true;
    OsResult<void> start_answer;
    std::vector<std::string> log;

    std::optional<ShellProcess> current_shell() override {
        // Logged before the answer is given, so a step that fails still shows in the log.
        log.push_back("find");
        return shell;
    }
    OsResult<void> keep_owner_token(const ShellProcess& found) override {
        log.push_back("token " + std::to_string(found.pid));
        return token_answer;
    }
    OsResult<void> prepare_signed_in_user_task() override {
        log.push_back("prepare task");
        return task_answer;
    }
    OsResult<void> end(const ShellProcess& found) override {
        log.push_back("end " + std::to_string(found.pid));
        return end_answer;
    }
    bool came_back(const ShellProcess& ended) override {
        log.push_back("wait after " + std::to_string(ended.pid));
        return comes_back;
    }
    OsResult<void> start_as_owner() override {
        log.push_back("start as owner");
        return start_answer;
    }
};

using Log = std::vector<std::string>;

TEST(ExplorerRestart, WindowsBringsTheShellBackSoNothingIsStarted) {
    RecordedSteps steps;
    EXPECT_TRUE(restart_shell(steps).ok());
    // The whole list is compared, so an extra "prepare task" or "start as owner" would fail here.
    EXPECT_EQ(steps.log, (Log{"find", "token 4242", "end 4242", "wait after 4242"}));
}

TEST(ExplorerRestart, AShellThatDoesNotComeBackIsStartedWithItsOwnersToken) {
    RecordedSteps steps;
    steps.comes_back = false;
    EXPECT_TRUE(restart_shell(steps).ok());
    EXPECT_EQ(steps.log, (Log{"find", "token 4242", "end 4242", "wait after 4242", "start as owner"}));

    RecordedSteps refused;
    refused.comes_back = false;
    // The code set here must come back as its system text inside the message, followed by the
    // advice to sign out.
    refused.start_answer = fail(os_error(1058));
    const auto restarted = restart_shell(refused);
    ASSERT_FALSE(restarted.ok());
    EXPECT_EQ(restarted.error(), "Explorer did not come back and cannot be started: " + system_error_text(1058) +
                                     " Sign out and in again to get the desktop back.");
}

// Another account elevated Korvane: the signed-in user's shell token is not this process's to
// read, so the way back is a task that runs as that user.
TEST(ExplorerRestart, AShellOfAnotherAccountComesBackThroughATaskAsItsUser) {
    RecordedSteps steps;
    // An unreadable token does not stop the restart. It adds "prepare task" ahead of "end", so a
    // way back exists before the shell is ended.
    steps.token_answer = fail(os_error(5));
    steps.comes_back = false;
    EXPECT_TRUE(restart_shell(steps).ok());
    EXPECT_EQ(steps.log, (Log{"find", "token 4242", "prepare task", "end 4242", "wait after 4242", "start as owner"}));

    // When the shell returns unaided, the prepared task goes unused and the log stops at the wait.
    RecordedSteps back_by_itself;
    back_by_itself.token_answer = fail(os_error(5));
    EXPECT_TRUE(restart_shell(back_by_itself).ok());
    EXPECT_EQ(back_by_itself.log, (Log{"find", "token 4242", "prepare task", "end 4242", "wait after 4242"}));
}

TEST(ExplorerRestart, NothingIsEndedThatCouldNotBeBroughtBack) {
    struct Case {
        const char* situation;
        std::optional<ShellProcess> shell;
        // False makes two steps fail: the token with 5 and the task with 1058.
        bool token_readable;
        std::string error;
        Log log;
    };
    // The first two rows stop after "find", before a token is asked for. In the third,
    // EXPLORER.EXE passes as Explorer despite its capitals, and the restart stops only once token
    // and task have both failed, with both reasons in the message.
    const Case cases[] = {
        {"no shell in this session", std::nullopt, true,
         "Explorer is not running in this session, so there is nothing to restart.", {"find"}},
        {"another program is the shell", ShellProcess{7, "kiosk.exe"}, true,
         "This session's shell is kiosk.exe, not Explorer; it was left running.", {"find"}},
        {"neither the owner's token nor a task for the signed-in user", ShellProcess{7, "EXPLORER.EXE"}, false,
         "Explorer was left running: its user's rights cannot be read: " + system_error_text(5) +
             " Nor can a task start it as the signed-in user: " + system_error_text(1058),
         {"find", "token 7", "prepare task"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        RecordedSteps steps;
        steps.shell = c.shell;
        if (!c.token_readable) {
            steps.token_answer = fail(os_error(5));
            steps.task_answer = fail(os_error(1058));
        }
        const auto restarted = restart_shell(steps);
        ASSERT_FALSE(restarted.ok());
        EXPECT_EQ(restarted.error(), c.error);
        EXPECT_EQ(steps.log, c.log);
    }

    // Here the token is in hand and ending the shell is what fails, so neither the wait nor the
    // start follows.
    RecordedSteps unkillable;
    unkillable.end_answer = fail(os_error(5));
    const auto restarted = restart_shell(unkillable);
    ASSERT_FALSE(restarted.ok());
    EXPECT_EQ(restarted.error(), "Explorer cannot be ended: " + system_error_text(5));
    EXPECT_EQ(unkillable.log, (Log{"find", "token 4242", "end 4242"})) << "nothing is started beside a running shell";
}

}  // namespace
}  // namespace korvane::platform
