// No OS code: reading one value of the telemetry key, named by a textual registry path.
#pragma once

#include <optional>
#include <string_view>

#include "platform/registry.h"

namespace korvane::services::usage_ping {

// The value `name` under the key at `key_path`: the value, std::nullopt when the key or the value
// is not there, or the error when it could not be read for another reason.
platform::OsResult<std::optional<platform::registry::Value>> read_stored_value(std::string_view key_path,
                                                                               std::string_view name);

}  // namespace korvane::services::usage_ping
