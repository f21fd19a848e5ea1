$ErrorActionPreference = 'Stop'
$planName = 'Korvane - Ultimate Performance'
$highPerformance = '8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c'
$balanced = '381b4222-f694-41f0-9685-ff5bb260df2e'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\high_performance_power_plan'
$guid = '[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}'
# "Power Scheme GUID: <guid>  (<name>)", with " *" after the active one. Only the GUID and the
# bracketed name are matched, since the rest of the line is translated.
$schemeLine = "($guid)\s+\((.*)\)"

$listing = powercfg /list
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg /list failed'); exit 1 }
$scheme = $null
foreach ($line in $listing) {
    if ($line -match $schemeLine -and $Matches[2] -eq $planName) { $scheme = $Matches[1]; break }
}

# The scheme that was active before, for undo (once: a second apply keeps the first record).
$active = (powercfg /getactivescheme) | Out-String
if ($LASTEXITCODE -eq 0 -and $active -match $guid -and $Matches[0] -ne $scheme -and -not (Test-Path -Path $state)) {
    New-Item -Path $state -Force | Out-Null
    Set-ItemProperty -Path $state -Name PreviousScheme -Value $Matches[0] -Type String
}
$activeScheme = $null
if ($active -match $guid) { $activeScheme = $Matches[0] }

if (-not $scheme) {
    # The plan is a copy of High Performance. Windows keeps that scheme even where it hides it
    # from the list (modern standby machines); where it has none, the active scheme or Balanced
    # is copied instead, and the settings below make the difference. The default schemes are
    # never restored: that would delete the user's and the maker's own plans.
    foreach ($base in @($highPerformance, $activeScheme, $balanced)) {
        if (-not $base) { continue }
        $duplicated = powercfg /duplicatescheme $base
        if ($LASTEXITCODE -eq 0 -and (($duplicated | Out-String) -match $guid)) { $scheme = $Matches[0]; break }
    }
    if (-not $scheme) {
        [Console]::Error.WriteLine('No power scheme could be copied for the Korvane plan; nothing was changed.')
        exit 1
    }
    powercfg /changename $scheme $planName
    if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg could not name the new plan'); exit 1 }
}

# Mains power only: core parking off (every core unparked: core parking minimum cores 100 %),
# processor state minimum 5 % and maximum 100 %. The processor idle states stay enabled, so the processor still cools down between bursts and keeps
# its boost headroom; a plan left by an earlier version with them disabled gets them back.
$processor = '54533251-82be-4824-96c1-47b60b740d00'
$settings = @(
    @('IDLEDISABLE', 0),
    @('CPMINCORES', 100),
    @('PROCTHROTTLEMIN', 5),
    @('PROCTHROTTLEMAX', 100)
)
foreach ($setting in $settings) {
    powercfg /setacvalueindex $scheme $processor $setting[0] $setting[1]
    if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine("powercfg could not set $($setting[0])"); exit 1 }
}
powercfg /setactive $scheme
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg could not activate the plan'); exit 1 }
Write-Host 'Korvane - Ultimate Performance plan configured.'
