// No OS code: the security identifier of the account this process runs as.
#pragma once

#include <optional>
#include <string>

namespace korvane::platform {

// "S-1-5-21-...": Windows reads it from the process token (ConvertSidToStringSidW); the simulated
// host derives it from the account named in machine.json. Nothing when it cannot be read.
std::optional<std::string> current_user_sid();

}  // namespace korvane::platform
