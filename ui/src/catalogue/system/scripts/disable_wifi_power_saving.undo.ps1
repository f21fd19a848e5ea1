$ErrorActionPreference = 'SilentlyContinue'
# Errors are silenced: a scheme that refuses a value is passed over.
# Wireless adapter settings subgroup, power saving mode (0 is maximum performance, 3 maximum power saving).
$subgroup = '19cbb8fa-5279-450e-9fac-8a3d5fedd0c1'
$setting = '12bbebe6-58d6-4636-95bb-3217ef867c1a'
$schemeGuid = '[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_wifi_power_saving'

$listing = powercfg /list
# The values recorded on apply, or 3 for a scheme that has none.
$recorded = Get-ItemProperty -Path $state -ErrorAction SilentlyContinue
foreach ($line in $listing) {
    if ($line -notmatch $schemeGuid) { continue }
    $scheme = $Matches[0]
    $ac = 3
    $dc = 3
    if ($null -ne $recorded -and $null -ne $recorded."$scheme.ac") { $ac = $recorded."$scheme.ac" }
    if ($null -ne $recorded -and $null -ne $recorded."$scheme.dc") { $dc = $recorded."$scheme.dc" }
    powercfg /setacvalueindex $scheme $subgroup $setting $ac
    powercfg /setdcvalueindex $scheme $subgroup $setting $dc
}
powercfg /setactive SCHEME_CURRENT
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
exit 0
