// The maintenance actions' arithmetic and parsing, and their commands with the test stand-in.
#include <gtest/gtest.h>

#include "services/maintenance/clear_temp.h"
#include "services/maintenance/free_ram.h"
#include "tests/support/command_call.h"
#include "tests/support/fake_powershell.h"
#include "tweaks/tweak_procedures.h"

namespace korvane::services::maintenance {
namespace {

constexpr std::uint64_t kGiB = 1ull << 30;
constexpr std::uint64_t kMiB = 1ull << 20;

TEST(FreeRamTest, FreedIsTheDropInUseAndNeverNegative) {
    const Json freed = free_ram_result(6 * kGiB, 4 * kGiB + kGiB / 2, 57);
    EXPECT_EQ(freed.dump(), R"({"before_used_gb":6.0,"after_used_gb":4.5,"freed_gb":1.5,"processes_trimmed":57})");

    const Json grew = free_ram_result(4 * kGiB, 5 * kGiB, 3);
    EXPECT_EQ(grew["freed_gb"], 0.0);
    EXPECT_GT(grew["after_used_gb"].get<double>(), grew["before_used_gb"].get<double>());
}

TEST(ClearTempTest, GainIsWholeMebibytesOnDriveC) {
    EXPECT_EQ(whole_mib_gained(10 * kMiB, 10 * kMiB + kMiB - 1), 0u);
    EXPECT_EQ(whole_mib_gained(10 * kMiB, 11 * kMiB), 1u);
    EXPECT_EQ(whole_mib_gained(10 * kMiB + 1, 13 * kMiB), 2u);
    EXPECT_EQ(whole_mib_gained(12 * kMiB, 11 * kMiB), 0u);  // others wrote meanwhile

    using platform::Volume;
    EXPECT_EQ(drive_c_free_bytes({{"Data", "D:\\", 100, 7}}), 0u);
    EXPECT_EQ(drive_c_free_bytes({{"Data", "D:\\", 100, 7}, {"", "c:\\", 100, 42}, {"", "C:\\Games\\", 100, 9}}), 42u);
}

// The commands with the test stand-in. The memory trim and the temp cleaning are native: neither
// starts PowerShell.
TEST(MaintenanceCommandsTest, NoneRunsPowerShell) {
    const testing::FakePowerShell powershell;
    testing::CommandCaller caller;

    const Reply freed = caller.call("free_system_ram");
    ASSERT_TRUE(freed.ok()) << freed.error();
    EXPECT_TRUE(freed.value()["processes_trimmed"].is_number_unsigned());

    const Reply cleaned = caller.call("clear_temp_files");
#ifdef KORVANE_SIMULATED_HOST
    ASSERT_TRUE(cleaned.ok()) << cleaned.error();
#else
    // Under Wine no desktop shell names the signed-in user: nothing is cleaned, and it says so.
    if (!cleaned.ok()) {
        EXPECT_EQ(cleaned.error(), "Cannot find the signed-in user's temporary folder; nothing was cleaned");
    }
#endif
    if (cleaned.ok()) {
        EXPECT_TRUE(cleaned.value().is_number_unsigned());
    }

    // The core restarts Explorer itself, never through PowerShell (and never the real shell here).
    int restarts = 0;
    const tweaks::ScopedSessionHooks session{{[&restarts]() -> Result<void, std::string> {
                                                  ++restarts;
                                                  return {};
                                              },
                                              [] { return std::optional<platform::SessionUsers>(); }}};
    const Reply restarted = caller.call("restart_explorer");
    ASSERT_TRUE(restarted.ok()) << restarted.error();
    EXPECT_EQ(restarted.value(), "");
    EXPECT_EQ(restarts, 1);

    EXPECT_EQ(powershell.scripts(), std::vector<std::string>{});
}

TEST(MaintenanceCommandsTest, TestsAnswerBooleans) {
    testing::CommandCaller caller;
    for (const char* command : {"is_elevated", "is_laptop"}) {
        const Reply reply = caller.call(command);
        ASSERT_TRUE(reply.ok()) << command;
        EXPECT_TRUE(reply.value().is_boolean()) << command;
    }
}

}  // namespace
}  // namespace korvane::services::maintenance
