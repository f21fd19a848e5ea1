$ErrorActionPreference = 'Stop'
# USB selective suspend: USB settings subgroup, selective suspend setting.
$subgroup = '2a737441-1930-4402-8d77-b2bebba308a3'
$setting = '48e6b7a6-50f5-4782-a5d4-53bb8f07e226'
$schemeGuid = '[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_usb_suspend'

$listing = powercfg /list
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg /list failed'); exit 1 }
# Each scheme's values before the first apply, for undo: the last two hexadecimal numbers of the
# query are the mains and battery values (the labels around them are translated).
$recorded = Test-Path -Path $state
if (-not $recorded) { New-Item -Path $state -Force | Out-Null }
foreach ($line in $listing) {
    if ($line -notmatch $schemeGuid) { continue }
    $scheme = $Matches[0]
    if (-not $recorded) {
        $numbers = @([regex]::Matches(((powercfg /qh $scheme $subgroup $setting) | Out-String), '0x[0-9a-fA-F]+') | ForEach-Object { $_.Value })
        if ($LASTEXITCODE -eq 0 -and $numbers.Count -ge 2) {
            Set-ItemProperty -Path $state -Name "$scheme.ac" -Value ([Convert]::ToInt32($numbers[-2], 16)) -Type DWord
            Set-ItemProperty -Path $state -Name "$scheme.dc" -Value ([Convert]::ToInt32($numbers[-1], 16)) -Type DWord
        }
    }
    powercfg /setacvalueindex $scheme $subgroup $setting 0
    if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine("powercfg could not change scheme $scheme (mains)"); exit 1 }
    powercfg /setdcvalueindex $scheme $subgroup $setting 0
    if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine("powercfg could not change scheme $scheme (battery)"); exit 1 }
}
# Values written to the active scheme take effect when it is activated again.
powercfg /setactive SCHEME_CURRENT
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg could not activate the current scheme again'); exit 1 }
exit 0
