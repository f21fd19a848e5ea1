$ErrorActionPreference = 'Stop'
# The start type before the first apply, for undo.
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_error_reporting'
$start = (Get-ItemProperty -Path 'HKLM:\SYSTEM\CurrentControlSet\Services\WerSvc' -Name Start -ErrorAction SilentlyContinue).Start
if ($null -ne $start -and -not (Test-Path -Path $state)) {
    New-Item -Path $state -Force | Out-Null
    Set-ItemProperty -Path $state -Name Start -Value ([int]$start) -Type DWord
}
Set-Service -Name WerSvc -StartupType Disabled
Stop-Service -Name WerSvc -Force
