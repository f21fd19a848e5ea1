// Simulated host only: the folder that stands for the Windows machine, and its machine facts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::platform::sim {

// The simulated machine's first account: its profile is Users/Me and its hive is the store's own
// HKEY_CURRENT_USER. Any other account named in machine.json ("user") has the profile
// Users/<name> and its hive under HKEY_USERS\<its SID>, as Windows loads a second user's hive.
inline constexpr std::string_view kDefaultUser = "Me";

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
    // The account the program runs as: a plain name (letters, digits, '.', '-', '_', space);
    // anything else reads as the default.
    std::optional<std::string> user;

    bool is_elevated() const { return elevated.value_or(true); }
    std::string user_name() const { return user.value_or(std::string(kDefaultUser)); }
};

MachineFacts machine_facts();

// The account's security identifier, the same for the same name (letter case aside) on every
// simulated machine: S-1-5-21-<three sub-authorities from the name>-1001.
std::string account_sid(std::string_view user);

// Paths inside the simulated machine; the profile folders are the current account's.
std::filesystem::path profile_folder();
std::filesystem::path roaming_app_data();
std::filesystem::path local_app_data();
std::filesystem::path user_temp();
std::filesystem::path windows_temp();
std::filesystem::path user_startup_folder();
std::filesystem::path common_startup_folder();

}  // namespace korvane::platform::sim
