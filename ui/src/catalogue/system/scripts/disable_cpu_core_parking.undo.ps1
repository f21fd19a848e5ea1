$ErrorActionPreference = 'SilentlyContinue'
# Errors are silenced: a scheme that refuses a value is passed over.
# Processor power management subgroup, core parking minimum cores (percent).
$subgroup = '54533251-82be-4824-96c1-47b60b740d00'
$setting = '0cc5b647-c1df-4637-891a-dec35c318583'
$schemeGuid = '[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_cpu_core_parking'

$listing = powercfg /list
# The values recorded on apply, or 0 for a scheme that has none.
$recorded = Get-ItemProperty -Path $state -ErrorAction SilentlyContinue
foreach ($line in $listing) {
    if ($line -notmatch $schemeGuid) { continue }
    $scheme = $Matches[0]
    $ac = 0
    $dc = 0
    if ($null -ne $recorded -and $null -ne $recorded."$scheme.ac") { $ac = $recorded."$scheme.ac" }
    if ($null -ne $recorded -and $null -ne $recorded."$scheme.dc") { $dc = $recorded."$scheme.dc" }
    powercfg /setacvalueindex $scheme $subgroup $setting $ac
    powercfg /setdcvalueindex $scheme $subgroup $setting $dc
}
powercfg /setactive SCHEME_CURRENT
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
exit 0
