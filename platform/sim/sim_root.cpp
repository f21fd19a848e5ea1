// Simulated host only (Linux): the simulated machine's folder layout and machine.json.
#include "platform/sim/sim_root.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/files.h"

namespace korvane::platform::sim {
namespace fs = std::filesystem;
namespace {

constexpr const char* kMachineDefaults = R"({
  "elevated": true,
  "battery_flag": null,
  "gpu_name": null,
  "motherboard": null,
  "cpu_brand": null,
  "host_name": null,
  "user": null
}
)";

fs::path configured_root() {
    if (const char* env = std::getenv("KORVANE_SIM_ROOT"); env != nullptr && *env != '\0') {
        return fs::path(env);
    }
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr && *home != '\0' ? home : "/tmp") / ".local/share/korvane-sim";
}

// Writes machine.json only when absent: the file is completed under a private name and then
// hard-linked into place, which fails rather than overwrite one written meanwhile.
void write_machine_defaults(const fs::path& root) {
    const fs::path target = root / "machine.json";
    if (fs::exists(target)) return;
    const fs::path temp = root / ("machine.json." + std::to_string(::getpid()) + ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << kMachineDefaults;
    }
    ::link(temp.c_str(), target.c_str());
    std::error_code ignored;
    fs::remove(temp, ignored);
}

void ensure_profile(const fs::path& profile) {
    std::error_code ec;
    fs::create_directories(profile / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup", ec);
    fs::create_directories(profile / "AppData/Local/Temp", ec);
}

void ensure_layout(const fs::path& root) {
    std::error_code ec;
    ensure_profile(root / "Users" / std::string(kDefaultUser));
    for (const fs::path& dir : {root / "Windows/Temp", root / "ProgramData/Microsoft/Windows/Start Menu/Programs/StartUp"}) {
        fs::create_directories(dir, ec);
    }
    write_machine_defaults(root);
}

// A name that is one folder name and no more: no separators, no "." or "..", nothing unprintable.
bool plain_user_name(const std::string& name) {
    if (name.empty() || name.size() > 64 || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_' || c == ' ';
    });
}

std::uint64_t fnv1a(std::string_view text, std::uint64_t seed) {
    std::uint64_t hash = seed;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

template <class T>
std::optional<T> optional_field(const nlohmann::json& doc, const char* key) {
    const auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) return std::nullopt;
    try {
        return it->get<T>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Every root is completed the first time this process opens it, whoever made it: a root whose
// machine.json was written by hand before the first start still gets its profile folders.
fs::path sim_root() {
    static std::mutex guard;
    static std::set<fs::path> completed;
    fs::path root = configured_root();
    const std::lock_guard lock(guard);
    if (completed.insert(root).second) ensure_layout(root);
    return root;
}

MachineFacts machine_facts() {
    // A few flat facts: anything larger (or a pipe in its place) reads as no facts at all.
    const auto text = read_regular_file(sim_root() / "machine.json", 64 * 1024);
    const nlohmann::json doc = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    MachineFacts facts;
    if (!doc.is_object()) return facts;
    facts.elevated = optional_field<bool>(doc, "elevated");
    facts.battery_flag = optional_field<int>(doc, "battery_flag");
    facts.gpu_name = optional_field<std::string>(doc, "gpu_name");
    facts.motherboard = optional_field<std::string>(doc, "motherboard");
    facts.cpu_brand = optional_field<std::string>(doc, "cpu_brand");
    facts.host_name = optional_field<std::string>(doc, "host_name");
    facts.user = optional_field<std::string>(doc, "user");
    if (facts.user && !plain_user_name(*facts.user)) facts.user.reset();
    return facts;
}

std::string account_sid(std::string_view user) {
    const std::uint64_t first = fnv1a(user, 0xcbf29ce484222325ULL);
    const std::uint64_t second = fnv1a(user, 0x84222325cbf29ce4ULL);
    return "S-1-5-21-" + std::to_string(first & 0xFFFFFFFFu) + "-" + std::to_string(first >> 32) + "-" +
           std::to_string(second & 0xFFFFFFFFu) + "-1001";
}

// The default account's profile is made with the root; another's the first time it is asked for.
fs::path profile_folder() {
    const fs::path root = sim_root();
    const std::string user = machine_facts().user_name();
    const fs::path profile = root / "Users" / user;
    if (user != kDefaultUser) {
        static std::mutex guard;
        static std::set<fs::path> completed;
        const std::lock_guard lock(guard);
        if (completed.insert(profile).second) ensure_profile(profile);
    }
    return profile;
}

fs::path roaming_app_data() { return profile_folder() / "AppData/Roaming"; }
fs::path local_app_data() { return profile_folder() / "AppData/Local"; }
fs::path user_temp() { return profile_folder() / "AppData/Local/Temp"; }
fs::path windows_temp() { return sim_root() / "Windows/Temp"; }
fs::path user_startup_folder() {
    return roaming_app_data() / "Microsoft/Windows/Start Menu/Programs/Startup";
}
fs::path common_startup_folder() {
    return sim_root() / "ProgramData/Microsoft/Windows/Start Menu/Programs/StartUp";
}

}  // namespace korvane::platform::sim
