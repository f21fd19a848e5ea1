$ErrorActionPreference = 'Stop'
$planName = 'Korvane - Ultimate Performance'
$highPerformance = '8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c'
# "Power Scheme GUID: <guid>  (<name>)", with " *" after the active one. Only the GUID and the
# bracketed name are matched, since the rest of the line is translated.
$schemeLine = '([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})\s+\((.*)\)'

$listing = powercfg /list
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg /list failed'); exit 1 }
$scheme = $null
foreach ($line in $listing) {
    if ($line -match $schemeLine -and $Matches[2] -eq $planName) { $scheme = $Matches[1]; break }
}

if (-not $scheme) {
    if (-not ($listing -match $highPerformance)) {
        powercfg /restoredefaultschemes
        if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg /restoredefaultschemes failed'); exit 1 }
        $listing = powercfg /list
        if (-not ($listing -match $highPerformance)) {
            Write-Host 'High Performance base plan not available on this device. Skipping.' -ForegroundColor Red
            [Console]::Error.WriteLine('High Performance base plan not available on this device.')
            exit 1
        }
    }
    $duplicated = powercfg /duplicatescheme $highPerformance
    if ($LASTEXITCODE -ne 0 -or -not (($duplicated | Out-String) -match $schemeLine)) {
        [Console]::Error.WriteLine('powercfg could not duplicate the High Performance plan')
        exit 1
    }
    $scheme = $Matches[1]
    powercfg /changename $scheme $planName
    if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg could not name the new plan'); exit 1 }
}

# Mains power only: processor idle states off, the parking setting, minimum 5 % and maximum 100 %.
$processor = '54533251-82be-4824-96c1-47b60b740d00'
$settings = @(
    @('IDLEDISABLE', 1),
    @('4d2b0152-7d5c-498b-88e2-34345392a2c5', 1),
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
