// No OS code: the switch that turns the usage ping off, kept per machine.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"
#include "services/usage_ping/telemetry_key.h"

namespace korvane::services::usage_ping {

// Whether the ping may be sent. Absent (no key or no value) is on; a REG_DWORD 0 is off. A value
// that cannot be read, or is not a REG_DWORD, is off too: when the choice cannot be known,
// nothing is sent.
bool usage_ping_enabled(std::string_view key_path = kTelemetryKeyPath);

// Stores the choice as REG_DWORD 1 or 0; the registry writer's text when it cannot (an
// unelevated process may not write the machine's key).
Result<void, std::string> set_usage_ping_enabled(bool enabled, std::string_view key_path = kTelemetryKeyPath);

}  // namespace korvane::services::usage_ping
