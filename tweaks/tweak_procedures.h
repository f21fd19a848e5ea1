// No OS code: applying and undoing one tweak's definition.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "tweaks/records.h"

namespace korvane::tweaks {

inline constexpr std::string_view kLongExplorerRestart =
    "Stop-Process -Name explorer -Force; Start-Process explorer; Start-Sleep -Milliseconds 1500; "
    "(New-Object -ComObject Shell.Application).Windows() | ForEach-Object { $_.Quit() }";
inline constexpr std::string_view kShortExplorerRestart = "Stop-Process -Name explorer -Force; Start-Process explorer";
inline constexpr std::string_view kExplorerRestartDeferred = "Write-Host 'Explorer restart deferred by Korvane batch'";

inline constexpr std::uint64_t kDefaultScriptTimeoutSecs = 180;

// With both flags set, every Explorer restart in the script (the long form first, since it begins
// with the short one) becomes the deferral notice; otherwise the script runs as written.
std::string prepare_script(std::string_view script, bool needs_explorer_restart, bool defer_explorer_restart);

// The definition's time-out, 0 raised to 1; 180 s when it gives none.
std::uint64_t script_timeout_secs(const TweakDef& def);

// Registry values in list order, then the apply script, then the applied marker. Nothing is
// rolled back: a failure keeps what was written before it and records nothing.
Result<void, std::string> apply_tweak(const std::string& tweak_id, const TweakDef& def, bool defer_explorer_restart);

// Each entry's OriginalValue written back (or the value deleted for "<RemoveEntry>") in list order,
// then the undo script, then the marker is removed.
Result<void, std::string> undo_tweak(const std::string& tweak_id, const TweakDef& def, bool defer_explorer_restart);

}  // namespace korvane::tweaks
