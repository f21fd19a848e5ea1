$ErrorActionPreference = 'Stop'
# The value apply found, or none (an empty value removes the variable). Without a record (an apply
# of an earlier version) the variable goes.
$state = 'HKCU:\Software\Korvane\ScriptState\privacy_hardening_extra'
$before = (Get-ItemProperty -Path $state -Name DOTNET_CLI_TELEMETRY_OPTOUT -ErrorAction SilentlyContinue).DOTNET_CLI_TELEMETRY_OPTOUT
if ($null -eq $before -or $before -eq '<none>') { $before = $null }
[Environment]::SetEnvironmentVariable('DOTNET_CLI_TELEMETRY_OPTOUT', $before, 'User')
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
