// Simulated host only (Linux): the simulated machine's folder layout and machine.json.
#include "platform/sim/sim_root.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <system_error>

namespace korvane::platform::sim {
namespace fs = std::filesystem;
namespace {

constexpr const char* kMachineDefaults = R"({
  "elevated": true,
  "battery_flag": null,
  "gpu_name": null,
  "motherboard": null,
  "cpu_brand": null,
  "host_name": null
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

void ensure_layout(const fs::path& root) {
    std::error_code ec;
    for (const fs::path& dir :
         {root / "Users/Me/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup",
          root / "Users/Me/AppData/Local/Temp", root / "Windows/Temp",
          root / "ProgramData/Microsoft/Windows/Start Menu/Programs/StartUp"}) {
        fs::create_directories(dir, ec);
    }
    write_machine_defaults(root);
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
    std::ifstream in(sim_root() / "machine.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    MachineFacts facts;
    if (!doc.is_object()) return facts;
    facts.elevated = optional_field<bool>(doc, "elevated");
    facts.battery_flag = optional_field<int>(doc, "battery_flag");
    facts.gpu_name = optional_field<std::string>(doc, "gpu_name");
    facts.motherboard = optional_field<std::string>(doc, "motherboard");
    facts.cpu_brand = optional_field<std::string>(doc, "cpu_brand");
    facts.host_name = optional_field<std::string>(doc, "host_name");
    return facts;
}

fs::path roaming_app_data() { return sim_root() / "Users/Me/AppData/Roaming"; }
fs::path local_app_data() { return sim_root() / "Users/Me/AppData/Local"; }
fs::path user_temp() { return sim_root() / "Users/Me/AppData/Local/Temp"; }
fs::path windows_temp() { return sim_root() / "Windows/Temp"; }
fs::path user_startup_folder() {
    return roaming_app_data() / "Microsoft/Windows/Start Menu/Programs/Startup";
}
fs::path common_startup_folder() {
    return sim_root() / "ProgramData/Microsoft/Windows/Start Menu/Programs/StartUp";
}

}  // namespace korvane::platform::sim
