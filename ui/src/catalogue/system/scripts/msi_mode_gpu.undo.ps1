$ErrorActionPreference = 'Stop'
$failures = @()
foreach ($adapter in (Get-PnpDevice -Class Display -Status OK)) {
    $key = "HKLM:\SYSTEM\CurrentControlSet\Enum\$($adapter.InstanceId)\Device Parameters\Interrupt Management\MessageSignaledInterruptProperties"
    if ($null -eq (Get-ItemProperty -LiteralPath $key -Name MSISupported -ErrorAction SilentlyContinue)) { continue }
    try {
        Remove-ItemProperty -LiteralPath $key -Name MSISupported
    } catch {
        $failures += "$($adapter.FriendlyName): $($_.Exception.Message)"
    }
}
if ($failures.Count -gt 0) {
    [Console]::Error.WriteLine("MSISupported not removed: " + ($failures -join '; '))
    exit 1
}
