// No OS code: the fixed PowerShell script of the startup-program listing. The simulated host's
// PowerShell stand-in recognises it by this exact text, so both sides include this header.
#pragma once

#include <string_view>

namespace korvane::services::startup_programs {

// One line per shortcut of the user's and the common Startup folder:
// "<file name without .lnk>|||<target path, empty when unreadable>|||Folder|FolderAll".
inline constexpr std::string_view kStartupFolderScript = R"ps(
$shell = New-Object -ComObject WScript.Shell
$sources = @(
    @{ Path = [Environment]::GetFolderPath('Startup');       Hive = 'Folder' },
    @{ Path = [Environment]::GetFolderPath('CommonStartup'); Hive = 'FolderAll' }
)
foreach ($src in $sources) {
    if (-not (Test-Path $src.Path)) { continue }
    Get-ChildItem $src.Path -Filter *.lnk | ForEach-Object {
        try { $target = $shell.CreateShortcut($_.FullName).TargetPath } catch { $target = '' }
        "$($_.BaseName)|||$target|||$($src.Hive)"
    }
}
)ps";

// Separates the three fields of a listing line.
inline constexpr std::string_view kFieldSeparator = "|||";

}  // namespace korvane::services::startup_programs
