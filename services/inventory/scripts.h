// No OS code: the fixed PowerShell scripts that name the graphics adapter and the base board.
// The usage ping runs them too, and the simulated host's PowerShell stand-in answers them by
// this exact text, so they live in one place.
#pragma once

#include <string_view>

namespace korvane::services::inventory {

// The first adapter that is not virtual, remote or indirect; the first of all when every one is.
inline constexpr std::string_view kGpuNameScript =
    "$excludePattern = 'Virtual|Basic Display|Remote Desktop|Parsec|IDD|Indirect Display|VirtualBox|VMware|VGPU|Hyper-V'; "
    "$gpu = Get-WmiObject Win32_VideoController | Where-Object { $_.Name -notmatch $excludePattern } | "
    "Select-Object -First 1 -ExpandProperty Name; if ($gpu) { $gpu } else { Get-WmiObject Win32_VideoController | "
    "Select-Object -First 1 -ExpandProperty Name }";

inline constexpr std::string_view kMotherboardScript =
    "Get-WmiObject Win32_BaseBoard | Select-Object -First 1 | ForEach-Object { \"$($_.Manufacturer) $($_.Product)\".Trim() }";

}  // namespace korvane::services::inventory
