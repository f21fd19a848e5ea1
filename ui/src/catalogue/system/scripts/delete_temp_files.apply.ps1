# Empties the user's and Windows' temporary folders. Files in use stay behind; that is expected and
# not a failure, so the script always ends with exit 0. A junction or symbolic link is removed as a
# link: whatever it points to, inside or outside the folder, is never entered (Windows PowerShell
# 5.1's Remove-Item -Recurse would follow it). The maintenance command runs these same bytes.
$ErrorActionPreference = 'SilentlyContinue'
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
Clear-Folder $Env:TEMP
Clear-Folder "$Env:SystemRoot\Temp"
exit 0
