$ErrorActionPreference = 'Stop'
# Every key is tried; the ones that refuse are named at the end and fail the script. A key this
# process cannot read could not have been written on apply either, so it is passed over.
$failures = @()
foreach ($service in (Get-ChildItem -Path 'HKLM:\SYSTEM\CurrentControlSet\Services' -ErrorAction SilentlyContinue)) {
    if ($null -eq $service.GetValue('SvcHostSplitDisable')) { continue }
    try {
        Remove-ItemProperty -Path $service.PSPath -Name SvcHostSplitDisable
    } catch {
        $failures += "$($service.PSChildName): $($_.Exception.Message)"
    }
}
if ($failures.Count -gt 0) {
    [Console]::Error.WriteLine("SvcHostSplitDisable not removed: " + ($failures -join '; '))
    exit 1
}
