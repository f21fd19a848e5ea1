$ErrorActionPreference = 'Stop'
# USB selective suspend: USB settings subgroup, selective suspend setting.
$subgroup = '2a737441-1930-4402-8d77-b2bebba308a3'
$setting = '48e6b7a6-50f5-4782-a5d4-53bb8f07e226'
$schemeGuid = '[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}'

$listing = powercfg /list
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg /list failed'); exit 1 }
foreach ($line in $listing) {
    if ($line -notmatch $schemeGuid) { continue }
    $scheme = $Matches[0]
    powercfg /setacvalueindex $scheme $subgroup $setting 0
    if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine("powercfg could not change scheme $scheme (mains)"); exit 1 }
    powercfg /setdcvalueindex $scheme $subgroup $setting 0
    if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine("powercfg could not change scheme $scheme (battery)"); exit 1 }
}
