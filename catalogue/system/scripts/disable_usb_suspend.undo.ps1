$ErrorActionPreference = 'Stop'
# USB selective suspend: USB settings subgroup, selective suspend setting.
$subgroup = '2a737441-1930-4402-8d77-b2bebba308a3'
$setting = '48e6b7a6-50f5-4782-a5d4-53bb8f07e226'
$schemeGuid = '[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_usb_suspend'

$listing = powercfg /list
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg /list failed'); exit 1 }
# The values recorded on apply, or 1 for a scheme that has none.
$recorded = Get-ItemProperty -Path $state -ErrorAction SilentlyContinue
foreach ($line in $listing) {
    if ($line -notmatch $schemeGuid) { continue }
    $scheme = $Matches[0]
    $ac = 1
    $dc = 1
    if ($null -ne $recorded -and $null -ne $recorded."$scheme.ac") { $ac = $recorded."$scheme.ac" }
    if ($null -ne $recorded -and $null -ne $recorded."$scheme.dc") { $dc = $recorded."$scheme.dc" }
    powercfg /setacvalueindex $scheme $subgroup $setting $ac
    if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine("powercfg could not change scheme $scheme (mains)"); exit 1 }
    powercfg /setdcvalueindex $scheme $subgroup $setting $dc
    if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine("powercfg could not change scheme $scheme (battery)"); exit 1 }
}
powercfg /setactive SCHEME_CURRENT
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg could not activate the current scheme again'); exit 1 }
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
exit 0
