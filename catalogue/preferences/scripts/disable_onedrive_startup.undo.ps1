$ErrorActionPreference = 'Stop'
$run = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Run'
$state = 'HKCU:\Software\Korvane\ScriptState\disable_onedrive_startup'
# The command apply recorded; without a record, OneDrive where it installs for one user or for all.
$command = (Get-ItemProperty -Path $state -Name 'OneDrive' -ErrorAction SilentlyContinue).OneDrive
if ($null -eq $command) {
    foreach ($oneDrive in (Join-Path $env:LOCALAPPDATA 'Microsoft\OneDrive\OneDrive.exe'), (Join-Path $env:ProgramFiles 'Microsoft OneDrive\OneDrive.exe')) {
        if (Test-Path -LiteralPath $oneDrive -PathType Leaf) { $command = '"' + $oneDrive + '" /background'; break }
    }
}
if ($null -ne $command) {
    Set-ItemProperty -Path $run -Name 'OneDrive' -Type String -Value $command
    Write-Output 'OneDrive will start with Windows again'
} else {
    Write-Output 'OneDrive is not installed; nothing to restore'
}
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
