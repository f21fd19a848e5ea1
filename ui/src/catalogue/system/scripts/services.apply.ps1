$ErrorActionPreference = 'Stop'
$startupTypes = [ordered]@{
    DiagTrack                = 'Disabled'
    AssignedAccessManagerSvc = 'Disabled'
    CDPSvc                   = 'Manual'
    UsoSvc                   = 'Manual'
    WpnService               = 'Manual'
    PcaSvc                   = 'Manual'
    StorSvc                  = 'Manual'
    camsvc                   = 'Manual'
    InventorySvc             = 'Manual'
    WSAIFabricSvc            = 'Manual'
    edgeupdate               = 'Manual'
    SysMain                  = 'Manual'
    Spooler                  = 'Manual'
    TrkWks                   = 'Manual'
}
# Set-Service in Windows PowerShell 5.1 has no delayed start, so these are written directly.
$delayedStart = @('MapsBroker', 'WSearch', 'BITS')

# The start values before the first apply, for undo (Start, and DelayedAutostart where set).
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\services'
if (-not (Test-Path -Path $state)) {
    New-Item -Path $state -Force | Out-Null
    foreach ($name in @($startupTypes.Keys) + $delayedStart) {
        $service = Get-ItemProperty -Path "HKLM:\SYSTEM\CurrentControlSet\Services\$name" -ErrorAction SilentlyContinue
        if ($null -eq $service -or $null -eq $service.Start) { continue }
        Set-ItemProperty -Path $state -Name "$name.Start" -Value ([int]$service.Start) -Type DWord
        if ($null -ne $service.DelayedAutostart) {
            Set-ItemProperty -Path $state -Name "$name.DelayedAutostart" -Value ([int]$service.DelayedAutostart) -Type DWord
        }
    }
}

# Every service is tried; the ones that refuse are named at the end and fail the script.
$failures = @()
foreach ($name in $startupTypes.Keys) {
    if (-not (Get-Service -Name $name -ErrorAction SilentlyContinue)) { continue }
    try {
        Set-Service -Name $name -StartupType $startupTypes[$name]
        if ($startupTypes[$name] -eq 'Disabled') {
            Stop-Service -Name $name -Force
        }
    } catch {
        $failures += "${name}: $($_.Exception.Message)"
    }
}
foreach ($name in $delayedStart) {
    if (-not (Get-Service -Name $name -ErrorAction SilentlyContinue)) { continue }
    try {
        $key = "HKLM:\SYSTEM\CurrentControlSet\Services\$name"
        Set-ItemProperty -Path $key -Name Start -Value 2 -Type DWord
        Set-ItemProperty -Path $key -Name DelayedAutostart -Value 1 -Type DWord
    } catch {
        $failures += "${name}: $($_.Exception.Message)"
    }
}
if ($failures.Count -gt 0) {
    [Console]::Error.WriteLine("Services not changed: " + ($failures -join '; '))
    exit 1
}
