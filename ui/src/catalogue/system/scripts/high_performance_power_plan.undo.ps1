$ErrorActionPreference = 'Stop'
$planName = 'Korvane - Ultimate Performance'
$schemeLine = '([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})\s+\((.*)\)'

$listing = powercfg /list
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg /list failed'); exit 1 }
$schemes = @()
foreach ($line in $listing) {
    if ($line -match $schemeLine -and $Matches[2] -eq $planName) { $schemes += $Matches[1] }
}
if ($schemes.Count -eq 0) {
    Write-Host 'Korvane power plan not found.'
    exit 0
}

# The active plan cannot be deleted, so Balanced goes first.
powercfg /setactive SCHEME_BALANCED
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('powercfg could not activate Balanced'); exit 1 }
foreach ($scheme in $schemes) {
    powercfg /delete $scheme
    if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine("powercfg could not delete $scheme"); exit 1 }
}
Write-Host 'Korvane power plan removed. Restored Balanced.'
