// No OS code: the fixed PowerShell scripts of the maintenance commands. The simulated host's
// PowerShell stand-in answers them by this exact text, so they live in one place.
#pragma once

#include <string_view>

namespace korvane::maintenance {

// Files in use stay; the script passes over them silently.
inline constexpr std::string_view kClearTempScript =
    "$ErrorActionPreference = 'SilentlyContinue'\n"
    "Remove-Item -Path \"$Env:Temp\\*\" -Recurse -Force\n"
    "Remove-Item -Path \"$Env:SystemRoot\\Temp\\*\" -Recurse -Force";

}  // namespace korvane::maintenance
