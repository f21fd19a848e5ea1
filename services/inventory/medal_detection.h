// No OS code: whether the Medal clip recorder is installed.
#pragma once

namespace korvane::services::inventory {

// True when %LOCALAPPDATA%\Medal\Medal.exe exists, or else when a subkey name of the per-user
// uninstall key contains "medal" in any case.
bool medal_installed();

}  // namespace korvane::services::inventory
