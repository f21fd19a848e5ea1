$ErrorActionPreference = 'Stop'
# An empty value removes the variable.
[Environment]::SetEnvironmentVariable('DOTNET_CLI_TELEMETRY_OPTOUT', $null, 'User')
