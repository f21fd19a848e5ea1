// No OS code: the usage ping's switch.
#include "services/usage_ping/ping_setting.h"

#include "services/usage_ping/stored_value.h"
#include "tweaks/registry_writer.h"

namespace korvane::services::usage_ping {

namespace reg = platform::registry;

bool usage_ping_enabled(std::string_view key_path) {
    const auto stored = read_stored_value(key_path, kEnabledValueName);
    if (!stored) return false;
    if (!stored->has_value()) return true;
    const reg::Value& value = **stored;
    if (value.type != reg::type::kDword || value.data.size() != 4) return false;
    // REG_DWORD is four bytes, little-endian: any of them set is on.
    return value.data[0] != 0 || value.data[1] != 0 || value.data[2] != 0 || value.data[3] != 0;
}

Result<void, std::string> set_usage_ping_enabled(bool enabled, std::string_view key_path) {
    return tweaks::set_registry_value(key_path, kEnabledValueName, enabled ? "1" : "0", "DWord");
}

}  // namespace korvane::services::usage_ping
