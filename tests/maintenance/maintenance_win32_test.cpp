// The elevation and laptop tests against the Windows host (Wine here), each checked against a
// second Windows API that answers the same question another way.
#include <gtest/gtest.h>

#include <windows.h>
#include <powrprof.h>
#include <shlobj.h>

#include "platform/registry.h"
#include "tests/support/command_call.h"

namespace korvane::services::maintenance {
namespace {

// Elevation is whether the machine policy key opens for writing; Wine's prefix lacks the key
// until something creates it, and its user is an administrator.
TEST(MaintenanceWin32Test, IsElevatedWhenTheMachinePolicyKeyOpensForWriting) {
    namespace reg = platform::registry;
    ASSERT_TRUE(IsUserAnAdmin());
    const bool existed = reg::Key::open(reg::Hive::LocalMachine, "SOFTWARE\\Policies\\Microsoft\\Windows",
                                        reg::Access::Read).ok();
    testing::CommandCaller caller;
    if (existed) {
        EXPECT_EQ(caller.call("is_elevated").value(), true);
        return;
    }
    EXPECT_EQ(caller.call("is_elevated").value(), false);
    ASSERT_TRUE(reg::Key::create(reg::Hive::LocalMachine, "SOFTWARE\\Policies\\Microsoft\\Windows", reg::Access::All).ok());
    EXPECT_EQ(caller.call("is_elevated").value(), true);
    ASSERT_TRUE(reg::delete_key_tree(reg::Hive::LocalMachine, "SOFTWARE\\Policies\\Microsoft\\Windows").ok());
}

TEST(MaintenanceWin32Test, IsLaptopAgreesWithTheBatteryState) {
    SYSTEM_BATTERY_STATE battery{};
    ASSERT_EQ(CallNtPowerInformation(SystemBatteryState, nullptr, 0, &battery, sizeof battery), 0);
    testing::CommandCaller caller;
    const Reply reply = caller.call("is_laptop");
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply.value(), battery.BatteryPresent != FALSE);
}

}  // namespace
}  // namespace korvane::services::maintenance
