$ErrorActionPreference = 'Stop'
# Processor power management subgroup, core parking minimum cores (percent).
$subgroup = '54533251-82be-4824-96c1-47b60b740d00'
$setting = '0cc5b647-c1df-4637-891a-dec35c318583'
$schemeGuid = '[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_cpu_core_parking'

$listing = powercfg /list
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg /list failed'); exit 1 }
# The values recorded on apply, for the schemes recorded; without any record (an apply of an earlier
# version), 0 for every scheme.
# The record goes only once every value is back.
$recorded = Get-ItemProperty -Path $state -ErrorAction SilentlyContinue
foreach ($line in $listing) {
    if ($line -notmatch $schemeGuid) { continue }
    $scheme = $Matches[0]
    $ac = 0
    $dc = 0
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
