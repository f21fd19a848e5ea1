# Runs the Pester suite of the tweak scripts with the Pester the bootstrap installs into the build
# folder, and ends with "pester: N passed, N failed". Exit code 0 only when nothing failed.
param([string] $PesterModule = (Join-Path $PSScriptRoot '../../build/tools/pester/Pester/Pester.psd1'))
$ErrorActionPreference = 'Stop'
Import-Module $PesterModule -MinimumVersion 6.2.0
$configuration = New-PesterConfiguration
$configuration.Run.Path = Join-Path $PSScriptRoot 'Scripts.Tests.ps1'
$configuration.Run.PassThru = $true
# KORVANE_PESTER_VERBOSITY=Detailed lists the tests that passed as well.
$configuration.Output.Verbosity = $(if ($Env:KORVANE_PESTER_VERBOSITY) { $Env:KORVANE_PESTER_VERBOSITY } else { 'Normal' })
# A developer's shortcut beside KORVANE_PESTER_ROWS: only the tests whose full name matches one of its wildcards (separated by ';').
if ($Env:KORVANE_PESTER_TESTS) { $configuration.Filter.FullName = @($Env:KORVANE_PESTER_TESTS -split ';') }
$result = Invoke-Pester -Configuration $configuration
# A block whose setup failed counts its tests as failed, not as silently missing.
$failed = $result.FailedCount + $result.FailedBlocksCount + $result.FailedContainersCount
"pester: $($result.PassedCount) passed, $failed failed"
if ($failed -gt 0 -or $result.PassedCount -eq 0) { exit 1 }
exit 0
