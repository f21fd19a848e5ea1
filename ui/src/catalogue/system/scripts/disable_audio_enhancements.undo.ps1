$ErrorActionPreference = 'Stop'
$disableEnhancements = '{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5'
$failures = @()
foreach ($endpoint in (Get-ChildItem -Path 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\MMDevices\Audio\Render')) {
    $fx = Join-Path $endpoint.PSPath 'FxProperties'
    if ($null -eq (Get-ItemProperty -LiteralPath $fx -Name $disableEnhancements -ErrorAction SilentlyContinue)) { continue }
    try {
        Remove-ItemProperty -LiteralPath $fx -Name $disableEnhancements
    } catch {
        $failures += "$($endpoint.PSChildName): $($_.Exception.Message)"
    }
}
Restart-Service -Name AudioSrv -Force
if ($failures.Count -gt 0) {
    [Console]::Error.WriteLine("Audio enhancement setting not removed: " + ($failures -join '; '))
    exit 1
}
