$ErrorActionPreference = 'Stop'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\msi_mode_gpu'
$recorded = Get-ItemProperty -Path $state -ErrorAction SilentlyContinue
$failures = @()
foreach ($adapter in (Get-PnpDevice -Class Display -Status OK)) {
    $key = "HKLM:\SYSTEM\CurrentControlSet\Enum\$($adapter.InstanceId)\Device Parameters\Interrupt Management\MessageSignaledInterruptProperties"
    # Without a record (an adapter added since, or an apply of an earlier version) the value goes.
    $before = -1
    if ($null -ne $recorded -and $null -ne $recorded.($adapter.InstanceId)) { $before = [int]$recorded.($adapter.InstanceId) }
    try {
        if ($before -ge 0) {
            Set-ItemProperty -LiteralPath $key -Name MSISupported -Value $before -Type DWord
        } elseif ($null -ne (Get-ItemProperty -LiteralPath $key -Name MSISupported -ErrorAction SilentlyContinue)) {
            Remove-ItemProperty -LiteralPath $key -Name MSISupported
        }
    } catch {
        $failures += "$($adapter.FriendlyName): $($_.Exception.Message)"
    }
}
if ($failures.Count -gt 0) {
    [Console]::Error.WriteLine("MSISupported not restored: " + ($failures -join '; '))
    exit 1
}
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
