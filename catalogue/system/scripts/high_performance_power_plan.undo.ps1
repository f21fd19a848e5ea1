$ErrorActionPreference = 'Stop'
$planName = 'Korvane - Ultimate Performance'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\high_performance_power_plan'
$schemeLine = '([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})\s+\((.*)\)'

$listing = powercfg /list
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg /list failed'); exit 1 }
$schemes = @()
$others = @()
foreach ($line in $listing) {
    if ($line -notmatch $schemeLine) { continue }
    if ($Matches[2] -eq $planName) { $schemes += $Matches[1] } else { $others += $Matches[1] }
}

# The scheme that was active before apply when it still exists, else Balanced.
$previous = (Get-ItemProperty -Path $state -Name PreviousScheme -ErrorAction SilentlyContinue).PreviousScheme
$restore = 'SCHEME_BALANCED'
if ($previous -and ($others -contains $previous)) { $restore = $previous }

if ($schemes.Count -eq 0) {
    if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
    Write-Host 'Korvane power plan not found.'
    exit 0
}

# The active plan cannot be deleted, so the other one goes first.
powercfg /setactive $restore
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine("powercfg could not activate $restore"); exit 1 }
foreach ($scheme in $schemes) {
    powercfg /delete $scheme
    if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine("powercfg could not delete $scheme"); exit 1 }
}
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
Write-Host "Korvane power plan removed. Restored $restore."
