$ErrorActionPreference = 'Stop'
# Wireless adapter settings subgroup, power saving mode (0 is maximum performance, 3 maximum power saving).
$subgroup = '19cbb8fa-5279-450e-9fac-8a3d5fedd0c1'
$setting = '12bbebe6-58d6-4636-95bb-3217ef867c1a'
$schemeGuid = '[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_wifi_power_saving'

$listing = powercfg /list
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg /list failed'); exit 1 }
# Each scheme's values before it was first changed, for undo: the last two hexadecimal numbers of
# the query are the mains and battery values (the labels around them are translated). A scheme
# created since an earlier apply is recorded when it is first changed; one recorded keeps its record.
if (-not (Test-Path -Path $state)) { New-Item -Path $state -Force | Out-Null }
$recorded = Get-ItemProperty -Path $state
foreach ($line in $listing) {
    if ($line -notmatch $schemeGuid) { continue }
    $scheme = $Matches[0]
    if ($null -eq $recorded."$scheme.ac") {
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
