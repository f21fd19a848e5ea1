$ErrorActionPreference = 'Stop'
# The startup types these services had before; they are not started again here.
$startupTypes = [ordered]@{
    DiagTrack                = 'Automatic'
    AssignedAccessManagerSvc = 'Manual'
    CDPSvc                   = 'Automatic'
    UsoSvc                   = 'Automatic'
    WpnService               = 'Automatic'
    PcaSvc                   = 'Automatic'
    StorSvc                  = 'Automatic'
    camsvc                   = 'Automatic'
    InventorySvc             = 'Automatic'
    WSAIFabricSvc            = 'Automatic'
    edgeupdate               = 'Automatic'
    SysMain                  = 'Automatic'
    Spooler                  = 'Automatic'
    TrkWks                   = 'Automatic'
}
$delayedStart = @('MapsBroker', 'WSearch', 'BITS')

$failures = @()
foreach ($name in $startupTypes.Keys) {
    if (-not (Get-Service -Name $name -ErrorAction SilentlyContinue)) { continue }
    try {
        Set-Service -Name $name -StartupType $startupTypes[$name]
    } catch {
        $failures += "${name}: $($_.Exception.Message)"
    }
}
foreach ($name in $delayedStart) {
    if (-not (Get-Service -Name $name -ErrorAction SilentlyContinue)) { continue }
    try {
        $key = "HKLM:\SYSTEM\CurrentControlSet\Services\$name"
        Set-ItemProperty -Path $key -Name Start -Value 2 -Type DWord
        Set-ItemProperty -Path $key -Name DelayedAutostart -Value 0 -Type DWord
    } catch {
        $failures += "${name}: $($_.Exception.Message)"
    }
}
if ($failures.Count -gt 0) {
    [Console]::Error.WriteLine("Services not restored: " + ($failures -join '; '))
    exit 1
}
