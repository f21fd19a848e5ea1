$ErrorActionPreference = 'Stop'
# Wireless adapter settings subgroup, power saving mode (0 is maximum performance, 3 maximum power saving).
$subgroup = '19cbb8fa-5279-450e-9fac-8a3d5fedd0c1'
$setting = '12bbebe6-58d6-4636-95bb-3217ef867c1a'
$schemeGuid = '[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_wifi_power_saving'

$listing = powercfg /list
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg /list failed'); exit 1 }
# The values recorded on apply, for the schemes recorded; without any record (an apply of an earlier
# version), Windows' defaults: maximum performance on mains, medium power saving on battery.
# The record goes only once every value is back.
$recorded = Get-ItemProperty -Path $state -ErrorAction SilentlyContinue
foreach ($line in $listing) {
    if ($line -notmatch $schemeGuid) { continue }
    $scheme = $Matches[0]
    $ac = 0
    $dc = 2
    if ($null -ne $recorded) {
        if ($null -eq $recorded."$scheme.ac") { continue }
        $ac = $recorded."$scheme.ac"
        $dc = $recorded."$scheme.dc"
    }
    powercfg /setacvalueindex $scheme $subgroup $setting $ac
    if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine("powercfg could not change scheme $scheme (mains)"); exit 1 }
    powercfg /setdcvalueindex $scheme $subgroup $setting $dc
    if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine("powercfg could not change scheme $scheme (battery)"); exit 1 }
}
powercfg /setactive SCHEME_CURRENT
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg could not activate the current scheme again'); exit 1 }
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
exit 0
