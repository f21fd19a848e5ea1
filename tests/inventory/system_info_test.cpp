// get_system_info on the host, with the test stand-in as PowerShell, which must not be started:
// every fact, the hardware names included, is read natively.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/command_call.h"
#include "tests/support/fake_powershell.h"

namespace korvane::services::inventory {
namespace {

std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

TEST(SystemInfoTest, EveryKeyInOrderWithTheHostsFigures) {
    const testing::FakePowerShell powershell;
    testing::CommandCaller caller;
    const Reply reply = caller.call("get_system_info");
    ASSERT_TRUE(reply.ok()) << reply.error();
    const Json& info = reply.value();

    EXPECT_EQ(keys_of(info), (std::vector<std::string>{
                                 "os_name", "os_version", "kernel_version", "cpu_brand", "cpu_cores",
                                 "cpu_frequency_mhz", "total_memory_gb", "used_memory_gb", "gpu_name", "motherboard",
                                 "host_name", "uptime_secs", "disks", "battery_present", "medal_installed"}));
    EXPECT_EQ(info["os_name"], "Windows");
    EXPECT_EQ(info["cpu_cores"], std::thread::hardware_concurrency());
    for (const char* whole : {"cpu_cores", "cpu_frequency_mhz", "uptime_secs"}) {
        EXPECT_TRUE(info[whole].is_number_unsigned()) << whole;
    }
    EXPECT_GT(info["total_memory_gb"].get<double>(), 0.0);
    EXPECT_LE(info["used_memory_gb"].get<double>(), info["total_memory_gb"].get<double>());
    // What the host names them (Wine and a container may have no adapter or board: "Unknown").
    EXPECT_TRUE(info["gpu_name"].is_string() && !info["gpu_name"].get<std::string>().empty());
    EXPECT_TRUE(info["motherboard"].is_string() && !info["motherboard"].get<std::string>().empty());
    ASSERT_TRUE(info["disks"].is_array());
    ASSERT_FALSE(info["disks"].empty());
    EXPECT_EQ(keys_of(info["disks"][0]), (std::vector<std::string>{"name", "mount", "total_gb", "free_gb"}));
    EXPECT_TRUE(info["battery_present"].is_boolean());
    EXPECT_TRUE(info["medal_installed"].is_boolean());

    EXPECT_TRUE(powershell.runs().empty());
}

}  // namespace
}  // namespace korvane::services::inventory
