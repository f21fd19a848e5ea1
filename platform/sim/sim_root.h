// Simulated host only: the folder that stands for the Windows machine, and its machine facts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace korvane::platform::sim {

// $KORVANE_SIM_ROOT, or ~/.local/share/korvane-sim. The layout (profile folders, machine.json)
// is created on first use; read on every call so that tests can point each case elsewhere.
std::filesystem::path sim_root();

// The facts that Linux cannot answer, from machine.json (re-read on every call; a missing or
// null key, or an unreadable file, gives "unknown").
struct MachineFacts {
    std::optional<bool> elevated;
    std::optional<int> battery_flag;
    std::optional<std::string> gpu_name;
    std::optional<std::string> motherboard;
    std::optional<std::string> cpu_brand;
    std::optional<std::string> host_name;

    bool is_elevated() const { return elevated.value_or(true); }
};

MachineFacts machine_facts();

// Paths inside the simulated machine.
std::filesystem::path roaming_app_data();
std::filesystem::path local_app_data();
std::filesystem::path user_temp();
std::filesystem::path windows_temp();
std::filesystem::path user_startup_folder();
std::filesystem::path common_startup_folder();

}  // namespace korvane::platform::sim
