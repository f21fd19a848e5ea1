# Best effort: OneDrive may be neither registered to start nor running.
$ErrorActionPreference = 'SilentlyContinue'
$run = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Run'
# The startup command before the first apply, for undo (wherever OneDrive is installed).
$state = 'HKCU:\Software\Korvane\ScriptState\disable_onedrive_startup'
$command = (Get-ItemProperty -Path $run -Name 'OneDrive').OneDrive
if ($null -ne $command -and -not (Test-Path -Path $state)) {
    New-Item -Path $state -Force | Out-Null
    Set-ItemProperty -Path $state -Name 'OneDrive' -Value ([string]$command) -Type String
}
Remove-ItemProperty -Path $run -Name 'OneDrive'
Stop-Process -Name 'OneDrive' -Force
exit 0
