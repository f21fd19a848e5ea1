// No OS code: the fixed PowerShell scripts of the maintenance commands. The simulated host's
// PowerShell stand-in answers them by this exact text, so they live in one place.
#pragma once

#include <string_view>

// Written by the build from the catalogue's delete_temp_files.apply.ps1 (services/CMakeLists.txt).
#include "clear_temp_script.h"

namespace korvane::maintenance {

// The catalogue's "Clear Temporary Files" script, byte for byte: the command and the tweak clean
// the same way. Files in use stay; the script passes over them silently. A junction or symbolic
// link is deleted as the link itself and never entered: Windows PowerShell 5.1's Remove-Item
// -Recurse follows them and would delete what they point to. (tests/pester runs this text.)
inline constexpr std::string_view kClearTempScript = generated::kDeleteTempFilesScript;

}  // namespace korvane::maintenance
