$ErrorActionPreference = 'Stop'
# The start type recorded on apply, else Manual.
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_error_reporting'
$type = 'Manual'
$start = (Get-ItemProperty -Path $state -Name Start -ErrorAction SilentlyContinue).Start
if ($start -eq 2) { $type = 'Automatic' } elseif ($start -eq 4) { $type = 'Disabled' }
Set-Service -Name WerSvc -StartupType $type
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
