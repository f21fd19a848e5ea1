// No OS code: the catalogue's temp-cleaning script, which the simulated host's PowerShell stand-in
// answers by this exact text (the maintenance command cleans natively, by handle; the catalogue's
// "Clear Temporary Files" tweak runs this script).
#pragma once

#include <string_view>

// Written by the build from the catalogue's delete_temp_files.apply.ps1 (services/CMakeLists.txt).
#include "clear_temp_script.h"

namespace korvane::services::maintenance {

// The catalogue's "Clear Temporary Files" script, byte for byte. Files in use stay; the script
// passes over them silently. A junction or symbolic
// link is deleted as the link itself and never entered: Windows PowerShell 5.1's Remove-Item
// -Recurse follows them and would delete what they point to. (tests/pester runs this text.)
inline constexpr std::string_view kClearTempScript = generated::kDeleteTempFilesScript;

}  // namespace korvane::services::maintenance
