$ErrorActionPreference = 'Stop'
# The start type and delayed start recorded on apply; where none was recorded (an apply of an
# earlier version), the ones Windows 11 ships with. Services are not started again here.
$shipped = [ordered]@{
    DiagTrack                = @(2, 0)
    AssignedAccessManagerSvc = @(3, 0)
    CDPSvc                   = @(2, 1)
    UsoSvc                   = @(2, 1)
    WpnService               = @(2, 0)
    PcaSvc                   = @(3, 0)
    StorSvc                  = @(3, 0)
    camsvc                   = @(3, 0)
    InventorySvc             = @(3, 0)
    WSAIFabricSvc            = @(3, 0)
    edgeupdate               = @(2, 1)
    SysMain                  = @(2, 0)
    Spooler                  = @(2, 0)
    TrkWks                   = @(2, 0)
    MapsBroker               = @(2, 1)
    WSearch                  = @(2, 1)
    BITS                     = @(3, 0)
}
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\services'
$recorded = Get-ItemProperty -Path $state -ErrorAction SilentlyContinue
$startNames = @{ 2 = 'Automatic'; 3 = 'Manual'; 4 = 'Disabled' }

$failures = @()
foreach ($name in $shipped.Keys) {
    if (-not (Get-Service -Name $name -ErrorAction SilentlyContinue)) { continue }
    $start = $shipped[$name][0]
    $delayed = $shipped[$name][1]
    if ($null -ne $recorded) {
        # A service apply did not find then was not changed by it.
        if ($null -eq $recorded."$name.Start") { continue }
        $start = [int]$recorded."$name.Start"
        $delayed = -1
        if ($null -ne $recorded."$name.DelayedAutostart") { $delayed = [int]$recorded."$name.DelayedAutostart" }
    }
    $key = "HKLM:\SYSTEM\CurrentControlSet\Services\$name"
    try {
        # A service already as it was is left alone (one Windows refused on apply still is).
        $current = (Get-ItemProperty -Path $key -Name Start -ErrorAction SilentlyContinue).Start
        if ($startNames.ContainsKey($start) -and $current -ne $start) {
            Set-Service -Name $name -StartupType $startNames[$start]
        }
        if ($delayed -ge 0) {
            Set-ItemProperty -Path $key -Name DelayedAutostart -Value $delayed -Type DWord
        } elseif ($null -ne (Get-ItemProperty -Path $key -Name DelayedAutostart -ErrorAction SilentlyContinue)) {
            Remove-ItemProperty -Path $key -Name DelayedAutostart
        }
    } catch {
        $failures += "${name}: $($_.Exception.Message)"
    }
}
if ($failures.Count -gt 0) {
    [Console]::Error.WriteLine("Services not restored: " + ($failures -join '; '))
    exit 1
}
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
