// No OS code: Medal detection through the file system and the registry interface.
#include "services/inventory/medal_detection.h"

#include <filesystem>
#include <string>

#include "platform/local_app_data.h"
#include "platform/registry.h"

namespace korvane::services::inventory {
namespace {

namespace reg = platform::registry;

// HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\<product key>\... : one subkey per
// program installed for this user; Medal's names contain "Medal". Only the names are read.
constexpr std::string_view kUserUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

bool medal_program_file_exists() {
    const auto local = platform::local_app_data_from_environment();
    if (!local) return false;
    std::error_code ec;
    return std::filesystem::exists(*local / "Medal" / "Medal.exe", ec);
}

// No other character lower-cases to the ASCII letters of "medal".
bool contains_medal(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name.find("medal") != std::string::npos;
}

bool medal_uninstall_entry_exists() {
    const auto key = reg::Key::open(reg::Hive::CurrentUser, kUserUninstallKey, reg::Access::Read);
    if (!key) return false;
    const auto names = key->subkey_names();
    if (!names) return false;
    for (const std::string& name : *names) {
        if (contains_medal(name)) return true;
    }
    return false;
}

}  // namespace

bool medal_installed() { return medal_program_file_exists() || medal_uninstall_entry_exists(); }

}  // namespace korvane::services::inventory
