$ErrorActionPreference = 'Stop'
# Processor power management subgroup, core parking minimum cores (percent).
$subgroup = '54533251-82be-4824-96c1-47b60b740d00'
$setting = '0cc5b647-c1df-4637-891a-dec35c318583'
$schemeGuid = '[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_cpu_core_parking'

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
    powercfg /setacvalueindex $scheme $subgroup $setting 100
    if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine("powercfg could not change scheme $scheme (mains)"); exit 1 }
    powercfg /setdcvalueindex $scheme $subgroup $setting 100
    if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine("powercfg could not change scheme $scheme (battery)"); exit 1 }
}
# Values written to the active scheme take effect when it is activated again.
powercfg /setactive SCHEME_CURRENT
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg could not activate the current scheme again'); exit 1 }
exit 0
