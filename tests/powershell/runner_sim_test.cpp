// How the simulated host finds "powershell".
#include "core/powershell/runner.h"

#include "platform/os_error.h"
#include "tests/powershell/runner_fixture.h"

namespace korvane::powershell {
namespace {

using namespace std::chrono_literals;

// Steers the runner through KORVANE_SIM_POWERSHELL, first to a path that does not exist, then with
// the variable removed. Each test overwrites what the fixture's SetUp stored there, so the change
// must come before the run.
TEST_F(PowerShellRunnerTest, MissingProgramIsALaunchFailureInEveryForm) {
    set_environment("KORVANE_SIM_POWERSHELL", (std::filesystem::temp_directory_path() / "no-such-dir/powershell").string());
    // Code 2 is "file not found"; the main form puts its own words before this text, while the
    // unbounded form returns it bare.
    const std::string not_found = platform::system_error_text(2);

    const auto main_form = run_script("fake:stdout=x", "t", 30);
    ASSERT_FALSE(main_form.ok());
    EXPECT_EQ(main_form.error(), "Failed to launch PowerShell: " + not_found);
    const auto unbounded = run_script_unbounded("fake:stdout=x");
    ASSERT_FALSE(unbounded.ok());
    EXPECT_EQ(unbounded.error(), not_found);
    // This form returns no error text, so an empty result is all there is to check.
    EXPECT_FALSE(run_script_bounded("fake:stdout=x", 30s).has_value());
}

TEST_F(PowerShellRunnerTest, WithoutAnOverrideThePowerShellBesideTheProgramRuns) {
    // The test program's folder holds the stand-in, built as "powershell".
    set_environment("KORVANE_SIM_POWERSHELL", "");
    const auto output = run_script("fake:stdout=found beside", "t", 30);
    ASSERT_TRUE(output.ok()) << output.error();
    EXPECT_EQ(*output, "found beside");
}

}  // namespace
}  // namespace korvane::powershell
