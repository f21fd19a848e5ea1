// No OS code: the fixed PowerShell scripts of the maintenance commands. The simulated host's
// PowerShell stand-in answers them by this exact text, so they live in one place.
#pragma once

#include <string_view>

namespace korvane::maintenance {

// Files in use stay; the script passes over them silently. A junction or symbolic link is deleted
// as the link itself and never entered: Windows PowerShell 5.1's Remove-Item -Recurse follows
// them and would delete what they point to, wherever that is. (tests/pester runs this text.)
inline constexpr std::string_view kClearTempScript = R"ps($ErrorActionPreference = 'SilentlyContinue'
function Clear-Folder([string] $folder) {
    foreach ($item in @(Get-ChildItem -LiteralPath $folder -Force)) {
        try {
            if ($item.Attributes -band [IO.FileAttributes]::ReparsePoint) {
                if ($item.PSIsContainer) { [IO.Directory]::Delete($item.FullName, $false) } else { [IO.File]::Delete($item.FullName) }
            } elseif ($item.PSIsContainer) {
                Clear-Folder $item.FullName
                [IO.Directory]::Delete($item.FullName, $false)
            } else {
                Remove-Item -LiteralPath $item.FullName -Force
            }
        } catch { }
    }
}
Clear-Folder $Env:Temp
Clear-Folder "$Env:SystemRoot\Temp")ps";

}  // namespace korvane::maintenance
