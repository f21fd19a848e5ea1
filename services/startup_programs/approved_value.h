// No OS code: the StartupApproved value that switches one startup entry on or off.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/registry.h"

namespace korvane::services::startup_programs {

// The value as the core writes it: byte 0 is 0x02 (on) or 0x03 (off), then eleven zero bytes.
// Windows may keep a time stamp in those; the state is byte 0 alone.
using ApprovedValue = std::array<std::uint8_t, 12>;
ApprovedValue approved_value(bool enabled);

// The entry's state from the value `name` of the StartupApproved key, or enabled when the key
// is not open (null), the value is missing, unreadable or empty. Otherwise the lowest bit of
// byte 0 is the "off" flag; the other bytes hold whatever Windows put there.
bool reads_as_enabled(const platform::registry::Key* approved_key, std::string_view name);

}  // namespace korvane::services::startup_programs
