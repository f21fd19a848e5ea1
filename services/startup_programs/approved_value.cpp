// No OS code: the StartupApproved value that switches one startup entry on or off.
#include "services/startup_programs/approved_value.h"

namespace korvane::services::startup_programs {
namespace {

constexpr std::uint8_t kEnabledMarker = 0x02;
constexpr std::uint8_t kDisabledMarker = 0x03;
constexpr std::uint8_t kDisabledBit = 0x01;

}  // namespace

ApprovedValue approved_value(bool enabled) {
    ApprovedValue value{};
    value[0] = enabled ? kEnabledMarker : kDisabledMarker;
    return value;
}

bool reads_as_enabled(const platform::registry::Key* approved_key, std::string_view name) {
    if (approved_key == nullptr) return true;
    const auto value = approved_key->query_value(name);
    if (!value || value->data.empty()) return true;
    return (value->data[0] & kDisabledBit) == 0;
}

}  // namespace korvane::services::startup_programs
