$ErrorActionPreference = 'Stop'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\msi_mode_gpu'
$recorded = Get-ItemProperty -Path $state -ErrorAction SilentlyContinue
# Every device apply recorded, whatever its status now: a GPU that MSI mode left with an error is
# the one that most needs its value back. Without a record (an apply of an earlier version) every
# display device's value goes.
$devices = @()
if ($null -ne $recorded) {
    $devices = @((Get-Item -Path $state).Property | Where-Object { $_ -notlike '*|*' })
} else {
    $devices = @(Get-PnpDevice -Class Display -ErrorAction SilentlyContinue | ForEach-Object { $_.InstanceId })
}
$failures = @()
foreach ($device in $devices) {
    $key = "HKLM:\SYSTEM\CurrentControlSet\Enum\$device\Device Parameters\Interrupt Management\MessageSignaledInterruptProperties"
    $before = -1
    if ($null -ne $recorded -and $null -ne $recorded.$device) { $before = [int]$recorded.$device }
    try {
        if ($before -ge 0) {
            Set-ItemProperty -LiteralPath $key -Name MSISupported -Value $before -Type DWord
        } elseif ($null -ne (Get-ItemProperty -LiteralPath $key -Name MSISupported -ErrorAction SilentlyContinue)) {
            Remove-ItemProperty -LiteralPath $key -Name MSISupported
        }
        # The keys apply created go once nothing else is in them.
        $created = $null
        if ($null -ne $recorded) { $created = $recorded."$device|CreatedKey" }
        if ($created -and (Test-Path -LiteralPath $created)) {
            $inside = @(Get-ChildItem -LiteralPath $created -Recurse | Where-Object { $_.Property.Count -gt 0 })
            if ($inside.Count -eq 0 -and @((Get-Item -LiteralPath $created).Property).Count -eq 0) {
                Remove-Item -LiteralPath $created -Recurse -Force
            }
        }
    } catch {
        $failures += "${device}: $($_.Exception.Message)"
    }
}
if ($failures.Count -gt 0) {
    [Console]::Error.WriteLine("MSISupported not restored: " + ($failures -join '; '))
    exit 1
}
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
