// get_system_info on the simulated host: the hardware names read natively from the same
// machine.json facts the real PowerShell stand-in answers the hardware scripts from.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <thread>

#include "core/powershell/runner.h"
#include "services/inventory/hardware_names.h"
#include "services/inventory/scripts.h"
#include "tests/support/command_call.h"
#include "tests/support/sim_stand_in.h"

namespace korvane::services::inventory {
namespace {

class SimSystemInfoTest : public testing::SimStandInSandbox {
protected:
    // Returns a value, so it cannot use ASSERT; a failed call is recorded by EXPECT and yields a
    // null Json instead of reading a missing value.
    Json system_info() {
        const Reply reply = caller_.call("get_system_info");
        EXPECT_TRUE(reply.ok());
        return reply ? reply.value() : Json();
    }

private:
    testing::CommandCaller caller_;
};

TEST_F(SimSystemInfoTest, MachineJsonFactsAndTheSeededWindowsVersion) {
    write_machine_json(R"({"gpu_name": "NVIDIA GeForce RTX 4070", "motherboard": "To Be Filled By O.E.M. To Be Filled By O.E.M.",
                          "cpu_brand": "AMD Ryzen 7 7800X3D 8-Core Processor", "host_name": "GAMING-PC", "battery_flag": 1})");
    Json info = system_info();
    // The JSON above sets no version; both fields carry the same build, 22631, with the product
    // number 11 put before it in os_version.
    EXPECT_EQ(info["os_version"], "11 (22631)");
    EXPECT_EQ(info["kernel_version"], "22631");
    EXPECT_EQ(info["gpu_name"], "NVIDIA GeForce RTX 4070");
    // A placeholder for maker and product alike counts as no name at all.
    EXPECT_EQ(info["motherboard"], "Unknown");
    EXPECT_EQ(info["cpu_brand"], "AMD Ryzen 7 7800X3D 8-Core Processor");
    EXPECT_EQ(info["host_name"], "GAMING-PC");
    EXPECT_EQ(info["battery_present"], true);
    EXPECT_EQ(info["medal_installed"], false);
    EXPECT_EQ(info["disks"][0]["mount"], "C:\\");

    // The same caller sees the new facts, so they are not kept from the first call. Outer blanks
    // are trimmed, and battery_flag 128, unlike 1, means no battery.
    write_machine_json(R"({"motherboard": "  ASUSTeK COMPUTER INC. ROG STRIX B550-F GAMING ", "battery_flag": 128})");
    info = system_info();
    EXPECT_EQ(info["motherboard"], "ASUSTeK COMPUTER INC. ROG STRIX B550-F GAMING");
    EXPECT_EQ(info["battery_present"], false);
}

TEST_F(SimSystemInfoTest, NativeNamesEqualTheScriptsAnswersOnTheSameFacts) {
    // null: the fact is read from Linux (PCI display controllers, the DMI board) by both sides.
    const char* machines[] = {
        R"({"gpu_name": "NVIDIA GeForce RTX 4070", "motherboard": "ASUSTeK COMPUTER INC. ROG STRIX B550-F GAMING"})",
        R"({"gpu_name": "Microsoft Basic Display Adapter", "motherboard": "To Be Filled By O.E.M. To Be Filled By O.E.M."})",
        R"({"gpu_name": "  Parsec Virtual Display Adapter ", "motherboard": "   "})",
        R"({"gpu_name": "", "motherboard": " Default String Default string "})",
        R"({"gpu_name": null, "motherboard": null})",
    };
    for (const char* machine : machines) {
        SCOPED_TRACE(machine);
        write_machine_json(machine);
        // A failed run becomes empty output, which the parsers below then take like any other
        // answer.
        const auto script_answer = [](std::string_view script, std::string_view label) {
            auto output = powershell::run_script(script, label, 30);
            return output ? output.value() : std::string();
        };
        const Json info = system_info();
        EXPECT_EQ(info["gpu_name"], gpu_name_from_output(script_answer(kGpuNameScript, "gpu")));
        EXPECT_EQ(info["motherboard"], board_name_from_output(script_answer(kMotherboardScript, "motherboard")));
    }
}

TEST_F(SimSystemInfoTest, HardwareNamesNeedNoPowerShell) {
    write_machine_json(R"({"gpu_name": "AMD Radeon RX 7800 XT", "motherboard": "MSI MAG B650 TOMAHAWK WIFI"})");
    // No file is expected at this path, so a script could not answer; the right names must come
    // from the native reading.
    testing::set_environment("KORVANE_SIM_POWERSHELL", (sim_root() / "no-such-powershell").string());
    const Json info = system_info();
    EXPECT_EQ(info["gpu_name"], "AMD Radeon RX 7800 XT");
    EXPECT_EQ(info["motherboard"], "MSI MAG B650 TOMAHAWK WIFI");
}

TEST_F(SimSystemInfoTest, InvokeFindsTheStandInBesideKorvaneAndPrintsRealFigures) {
    testing::unset_environment("KORVANE_SIM_POWERSHELL");
    write_machine_json(R"({"gpu_name": "AMD Radeon RX 7800 XT", "motherboard": "MSI MAG B650 TOMAHAWK WIFI"})");
    FILE* pipe = popen((std::string(KORVANE_EXE) + " invoke get_system_info 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    // Read to the end of the output before pclose, so the program is not left blocked on a full
    // pipe.
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    // pclose gives a wait status; WEXITSTATUS takes the exit code out of it.
    ASSERT_EQ(WEXITSTATUS(pclose(pipe)), 0) << out;

    const Json info = Json::parse(out);
    std::vector<std::string> keys;
    for (const auto& [key, value] : info.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"os_name", "os_version", "kernel_version", "cpu_brand", "cpu_cores",
                                              "cpu_frequency_mhz", "total_memory_gb", "used_memory_gb", "gpu_name",
                                              "motherboard", "host_name", "uptime_secs", "disks", "battery_present",
                                              "medal_installed"}));
    EXPECT_EQ(info["cpu_cores"], std::thread::hardware_concurrency());
    // This machine.json names no processor, so the brand has to come from elsewhere.
    EXPECT_NE(info["cpu_brand"], "Unknown");
    EXPECT_GT(info["total_memory_gb"].get<double>(), 0.0);
    EXPECT_GT(info["used_memory_gb"].get<double>(), 0.0);
    EXPECT_GT(info["uptime_secs"].get<std::uint64_t>(), 0u);
    EXPECT_EQ(info["gpu_name"], "AMD Radeon RX 7800 XT");
    EXPECT_EQ(info["motherboard"], "MSI MAG B650 TOMAHAWK WIFI");
    // Fatal, because indexing an empty const array below would be undefined.
    ASSERT_FALSE(info["disks"].empty());
    EXPECT_EQ(info["disks"][0]["mount"], "C:\\");
    EXPECT_GT(info["disks"][0]["total_gb"].get<double>(), 0.0);
}

}  // namespace
}  // namespace korvane::services::inventory
