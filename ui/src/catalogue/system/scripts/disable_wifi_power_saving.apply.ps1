$ErrorActionPreference = 'SilentlyContinue'
# Wireless adapter settings subgroup, power saving mode (0 is maximum performance, 3 maximum power saving).
$subgroup = '19cbb8fa-5279-450e-9fac-8a3d5fedd0c1'
$setting = '12bbebe6-58d6-4636-95bb-3217ef867c1a'
$schemeGuid = '[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}'

foreach ($line in (powercfg /list)) {
    if ($line -notmatch $schemeGuid) { continue }
    powercfg /setacvalueindex $Matches[0] $subgroup $setting 0
    powercfg /setdcvalueindex $Matches[0] $subgroup $setting 0
}
# Values written to the active scheme take effect when it is activated again.
powercfg /setactive SCHEME_CURRENT
exit 0
