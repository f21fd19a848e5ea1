$ErrorActionPreference = 'SilentlyContinue'
# Processor power management subgroup, core parking minimum cores (percent).
$subgroup = '54533251-82be-4824-96c1-47b60b740d00'
$setting = '0cc5b647-c1df-4637-891a-dec35c318583'
$schemeGuid = '[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}'

foreach ($line in (powercfg /list)) {
    if ($line -notmatch $schemeGuid) { continue }
    powercfg /setacvalueindex $Matches[0] $subgroup $setting 100
    powercfg /setdcvalueindex $Matches[0] $subgroup $setting 100
}
# Values written to the active scheme take effect when it is activated again.
powercfg /setactive SCHEME_CURRENT
exit 0
