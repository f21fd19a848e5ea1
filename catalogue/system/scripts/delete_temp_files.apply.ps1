# Empties the signed-in user's and Windows' temporary folders. Files in use stay behind; that is expected and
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
# The signed-in user's folder is in the profile of the account that owns this session's Explorer:
# Korvane may run elevated as another account, whose own TEMP it is not. Without an Explorer
# (nobody signed in) there is no user's folder to empty.
$session = [Diagnostics.Process]::GetCurrentProcess().SessionId
$explorer = Get-CimInstance -ClassName Win32_Process -Filter "Name = 'explorer.exe' AND SessionId = $session" | Select-Object -First 1
if ($explorer) {
    $sid = (Invoke-CimMethod -InputObject $explorer -MethodName GetOwnerSid).Sid
    $profile = (Get-ItemProperty -Path "HKLM:\SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList\$sid" -Name ProfileImagePath).ProfileImagePath
    if ($sid -and $profile) { Clear-Folder (Join-Path $profile 'AppData\Local\Temp') }
}
Clear-Folder "$Env:SystemRoot\Temp"
exit 0
