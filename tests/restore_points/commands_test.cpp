// The restore-point commands against the test stand-in for PowerShell: what reaches PowerShell,
// and what is refused before it starts.
#include <gtest/gtest.h>

#include "services/restore_points/listing_run.h"
#include "services/restore_points/scripts.h"
#include "tests/powershell/runner_fixture.h"
#include "tests/support/command_call.h"
#include "tests/support/fake_powershell.h"

namespace korvane::services::restore_points {
namespace {

class RestorePointCommandsTest : public ::testing::Test {
protected:
    testing::FakePowerShell powershell_;
    testing::CommandCaller caller_;
};

// The script is expected as one single argument after -Command, so a script that was split, quoted
// or trimmed on its way would not compare equal.
Json runner_arguments(std::string_view script) {
    return Json::array({"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", script});
}

TEST_F(RestorePointCommandsTest, EachCommandRunsItsScriptUnchanged) {
    const Reply created = caller_.call("create_restore_point");
    ASSERT_TRUE(created.ok()) << created.error();
    EXPECT_EQ(*created, Json(""));

    // The stand-in prints nothing, which is a machine without restore points.
    const Reply listed = caller_.call("get_restore_points");
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error(), "No restore points returned. Make sure Korvane is running as Administrator.");

    // 4294967295 is the largest u32 and still accepted; the next test shows 4294967296 refused.
    const Reply restored = caller_.call("run_system_restore", {{"sequenceNumber", 4294967295u}});
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(*restored, Json(nullptr));

    const auto runs = powershell_.runs();
    // The listing counts as a run although its reply was an error. The size must hold before
    // runs[0] to runs[2] are read.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].at("args"), runner_arguments(kCreateScript));
    EXPECT_EQ(runs[1].at("args"), runner_arguments(kListScript));
    EXPECT_EQ(runs[2].at("args"), runner_arguments(restore_script(4294967295u)));
    // The comparison above builds its expected text with restore_script too, so these searches
    // check independently that the number stands in the script in plain decimal.
    EXPECT_NE(runs[2].at("script").get<std::string>().find("-eq 4294967295 }"), std::string::npos);
    EXPECT_NE(runs[2].at("script").get<std::string>().find("throw \"Restore point 4294967295 not found\""),
              std::string::npos);
}

TEST_F(RestorePointCommandsTest, BadSequenceNumberIsRefusedBeforeAnyScript) {
    // Nothing is converted to fit: the text "3" is refused although it spells a valid number, and
    // 1.5 is not rounded.
    const Json bad_numbers[] = {-1, 1.5, "3", 4294967296u, nullptr};
    for (const Json& number : bad_numbers) {
        SCOPED_TRACE(number.dump());
        const Reply reply = caller_.call("run_system_restore", {{"sequenceNumber", number}});
        ASSERT_FALSE(reply.ok());
        EXPECT_TRUE(reply.error().starts_with("invalid args `sequenceNumber` for command `run_system_restore`: "))
            << reply.error();
    }
    const Reply missing = caller_.call("run_system_restore", Json::object());
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().starts_with("invalid args `sequenceNumber` for command `run_system_restore`: "));
    EXPECT_TRUE(powershell_.runs().empty());
}

TEST_F(RestorePointCommandsTest, ListingThatOutlivesItsLimitIsEnded) {
    const auto outcome = run_listing_script("fake:sleep=30\nfake:stdout=[]", std::chrono::seconds(1));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "[restore_points] timed out after 1 seconds");
}

TEST_F(RestorePointCommandsTest, ListingHandsBackBothStreamsWhateverTheExitCode) {
    const auto outcome = run_listing_script("fake:stdout=[1]\nfake:stderr=warn\nfake:exit=3", kListingTimeLimit);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    // Exit code 3 is handed back as data and does not make the outcome an error; judging it is
    // left to the caller of run_listing_script.
    EXPECT_EQ(outcome->exit_code, 3);
    EXPECT_EQ(outcome->stdout_bytes, "[1]");
    EXPECT_EQ(outcome->stderr_bytes, "warn");
}

// The stand-in here records its process id, so that the test can see it was ended.
class RestorePointListingCapTest : public powershell::PowerShellRunnerTest {};

TEST_F(RestorePointListingCapTest, ListingThatWritesWithoutEndIsStopped) {
    // 1073741824 bytes is 1 GiB, 64 times the 16 MiB cap, so the cap is reached long before the
    // output would end.
    const auto outcome = run_listing_script(pid_file_line() + "fake:bytes=1073741824", kListingTimeLimit);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "[restore_points] output exceeded 16 MiB; the script was stopped");
    EXPECT_FALSE(still_running_after_grace(recorded_pid()));
}

}  // namespace
}  // namespace korvane::services::restore_points
