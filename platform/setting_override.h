// No OS code: where a compiled-in setting may be overridden at run time.
#pragma once

#include <optional>
#include <string>

namespace korvane::platform {

// The simulated host lets an environment variable of the setting's name override it (tests);
// the Windows build reads no environment for settings and always answers nothing.
std::optional<std::string> setting_override(const char* name);

}  // namespace korvane::platform
