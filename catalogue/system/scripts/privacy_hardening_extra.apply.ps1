$ErrorActionPreference = 'Stop'
# The user's own value before the first apply (Windows keeps user variables in HKCU\Environment),
# for undo; "<none>" where there was none.
$state = 'HKCU:\Software\Korvane\ScriptState\privacy_hardening_extra'
if (-not (Test-Path -Path $state)) {
    $before = (Get-ItemProperty -Path 'HKCU:\Environment' -Name DOTNET_CLI_TELEMETRY_OPTOUT -ErrorAction SilentlyContinue).DOTNET_CLI_TELEMETRY_OPTOUT
    if ($null -eq $before) { $before = '<none>' }
    New-Item -Path $state -Force | Out-Null
    Set-ItemProperty -Path $state -Name DOTNET_CLI_TELEMETRY_OPTOUT -Value ([string]$before) -Type String
}
[Environment]::SetEnvironmentVariable('DOTNET_CLI_TELEMETRY_OPTOUT', '1', 'User')
