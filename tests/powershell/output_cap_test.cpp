// A script that writes without end: every form stops it at the output cap, and what it wrote
// never fills this process's memory.
#include <cstdint>
#include <fstream>
#include <string>

#include "core/powershell/runner.h"
#include "tests/powershell/runner_fixture.h"

#ifdef _WIN32
#include <psapi.h>
#endif

namespace korvane::powershell {
namespace {

using namespace std::chrono_literals;

// This process's peak resident memory so far, in bytes.
std::uint64_t peak_memory_bytes() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.PeakWorkingSetSize;
#else
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;  // in kB
    }
    return 0;
#endif
}

constexpr const char* kGigabyte = "fake:bytes=1073741824\n";
// Far below the gigabyte each run offers, far above the two 16 MiB streams kept at most.
constexpr std::uint64_t kMemoryBound = 256ull * 1024 * 1024;

TEST_F(PowerShellRunnerTest, EveryFormStopsAScriptThatWritesAGigabyte) {
    const std::uint64_t before = peak_memory_bytes();
    ASSERT_GT(before, 0u);

    const auto main_form = run_script(pid_file_line() + kGigabyte, "flood", 600);
    ASSERT_FALSE(main_form.ok());
    EXPECT_EQ(main_form.error(), "[flood] output exceeded 16 MiB; the script was stopped");
    EXPECT_FALSE(still_running_after_grace(recorded_pid()));

    const auto unbounded = run_script_unbounded(pid_file_line() + kGigabyte);
    ASSERT_FALSE(unbounded.ok());
    EXPECT_EQ(unbounded.error(), "PowerShell output exceeded 16 MiB; the script was stopped");
    EXPECT_FALSE(still_running_after_grace(recorded_pid()));

    EXPECT_FALSE(run_script_bounded(pid_file_line() + kGigabyte, 600s).has_value());
    EXPECT_FALSE(still_running_after_grace(recorded_pid()));

    EXPECT_LT(peak_memory_bytes(), before + kMemoryBound);
}

TEST_F(PowerShellRunnerTest, OutputUpToTheCapIsAnsweredWhole) {
    const auto output = run_script("fake:bytes=16777216", "t", 60);
    ASSERT_TRUE(output.ok()) << output.error();
    EXPECT_EQ(output->size(), 16u * 1024 * 1024);
}

// One byte too many and a prompt exit: the script usually ends before a poll sees the overflow,
// and what was kept must still not pass for its whole output.
TEST_F(PowerShellRunnerTest, OutputPastTheCapIsNeverAnsweredCut) {
    const std::string script = "fake:bytes=16777217";
    const auto main_form = run_script(script, "t", 60);
    ASSERT_FALSE(main_form.ok()) << main_form->size();
    EXPECT_TRUE(main_form.error().starts_with("[t] output exceeded 16 MiB")) << main_form.error();

    const auto unbounded = run_script_unbounded(script);
    ASSERT_FALSE(unbounded.ok()) << unbounded->stdout_bytes.size();
    EXPECT_TRUE(unbounded.error().starts_with("PowerShell output exceeded 16 MiB")) << unbounded.error();
}

}  // namespace
}  // namespace korvane::powershell
