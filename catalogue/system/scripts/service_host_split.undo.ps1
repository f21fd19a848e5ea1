$ErrorActionPreference = 'Stop'
# Exactly the services apply changed, back to the value each had (or none). Every key is tried;
# the ones that refuse are named at the end and fail the script. Without a record (an apply of an
# earlier version) the value goes from every service.
$services = 'HKLM:\SYSTEM\CurrentControlSet\Services'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\service_host_split'
$recorded = Get-ItemProperty -Path $state -ErrorAction SilentlyContinue
$names = @()
if ($null -ne $recorded) { $names = @((Get-Item -Path $state).Property) }
else { $names = @(Get-ChildItem -Path $services -ErrorAction SilentlyContinue | Where-Object { $null -ne $_.GetValue('SvcHostSplitDisable') } | ForEach-Object { $_.PSChildName }) }
$failures = @()
foreach ($name in $names) {
    $key = "$services\$name"
    $before = -1
    if ($null -ne $recorded) { $before = [int]$recorded.$name }
    try {
        if ($before -ge 0) {
            Set-ItemProperty -Path $key -Name SvcHostSplitDisable -Value $before -Type DWord
        } elseif ($null -ne (Get-ItemProperty -Path $key -Name SvcHostSplitDisable -ErrorAction SilentlyContinue)) {
            Remove-ItemProperty -Path $key -Name SvcHostSplitDisable
        }
    } catch {
        $failures += "${name}: $($_.Exception.Message)"
    }
}
if ($failures.Count -gt 0) {
    [Console]::Error.WriteLine("SvcHostSplitDisable not restored: " + ($failures -join '; '))
    exit 1
}
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
