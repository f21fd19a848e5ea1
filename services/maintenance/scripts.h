// No OS code: the fixed PowerShell scripts of the maintenance commands. The simulated host's
// PowerShell stand-in answers them by this exact text, so they live in one place.
#pragma once

#include <string_view>

namespace korvane::maintenance {

// Empties the working set of every other process (not PowerShell itself, the idle process 0 or
// System, 4) and prints how many it emptied. Add-Type compiles the interop class on each run.
inline constexpr std::string_view kFreeRamScript = R"(
$code = @'
using System.Runtime.InteropServices;
using System;
public class WS {
    [DllImport("kernel32.dll")] public static extern IntPtr OpenProcess(uint a, bool b, uint pid);
    [DllImport("psapi.dll")] public static extern bool EmptyWorkingSet(IntPtr h);
    [DllImport("kernel32.dll")] public static extern bool CloseHandle(IntPtr h);
}
'@
Add-Type -TypeDefinition $code -ErrorAction SilentlyContinue
$cur = [System.Diagnostics.Process]::GetCurrentProcess().Id
$count = 0
Get-Process | Where-Object { $_.Id -ne $cur -and $_.Id -ne 0 -and $_.Id -ne 4 } | ForEach-Object {
    try {
        $h = [WS]::OpenProcess(0x1F0FFF, $false, $_.Id)
        if ($h -ne [IntPtr]::Zero) {
            if ([WS]::EmptyWorkingSet($h)) { $count++ }
            [void][WS]::CloseHandle($h)
        }
    } catch {}
}
Write-Output $count
)";

// Files in use stay; the script passes over them silently.
inline constexpr std::string_view kClearTempScript =
    "$ErrorActionPreference = 'SilentlyContinue'\n"
    "Remove-Item -Path \"$Env:Temp\\*\" -Recurse -Force\n"
    "Remove-Item -Path \"$Env:SystemRoot\\Temp\\*\" -Recurse -Force";

}  // namespace korvane::maintenance
