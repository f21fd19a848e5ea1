$ErrorActionPreference = 'Stop'
# The start type each service is lowered to; one already at that or lower (a Spooler the user
# disabled, a service on demand) is left as it is. Automatic (delayed) lowers only a service that
# starts automatically without delay. Set-Service in Windows PowerShell 5.1 has no delayed start,
# so that is written directly.
$lowerTo = [ordered]@{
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
    MapsBroker               = 'Delayed'
    WSearch                  = 'Delayed'
    BITS                     = 'Delayed'
}
$startValues = @{ Manual = 3; Disabled = 4 }

# Every service's start values before the first apply, for undo, all of them before anything is
# changed: Start, and DelayedAutostart (-1: none).
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\services'
if (-not (Test-Path -Path $state)) {
    New-Item -Path $state -Force | Out-Null
    foreach ($name in $lowerTo.Keys) {
        $service = Get-ItemProperty -Path "HKLM:\SYSTEM\CurrentControlSet\Services\$name" -ErrorAction SilentlyContinue
        if ($null -eq $service -or $null -eq $service.Start) { continue }
        $delayed = -1
        if ($null -ne $service.DelayedAutostart) { $delayed = [int]$service.DelayedAutostart }
        Set-ItemProperty -Path $state -Name "$name.Start" -Value ([int]$service.Start) -Type DWord
        Set-ItemProperty -Path $state -Name "$name.DelayedAutostart" -Value $delayed -Type DWord
    }
}

# Every service is tried; the ones that refuse are named at the end and fail the script.
$failures = @()
foreach ($name in $lowerTo.Keys) {
    $key = "HKLM:\SYSTEM\CurrentControlSet\Services\$name"
    $service = Get-ItemProperty -Path $key -ErrorAction SilentlyContinue
    if ($null -eq $service -or $null -eq $service.Start -or -not (Get-Service -Name $name -ErrorAction SilentlyContinue)) { continue }
    $start = [int]$service.Start
    try {
        if ($lowerTo[$name] -eq 'Delayed') {
            if ($start -eq 2 -and $service.DelayedAutostart -ne 1) {
                Set-ItemProperty -Path $key -Name DelayedAutostart -Value 1 -Type DWord
            }
        } elseif ($start -lt $startValues[$lowerTo[$name]]) {
            Set-Service -Name $name -StartupType $lowerTo[$name]
            if ($lowerTo[$name] -eq 'Disabled') {
                Stop-Service -Name $name -Force
            }
        }
    } catch {
        $failures += "${name}: $($_.Exception.Message)"
    }
}
if ($failures.Count -gt 0) {
    [Console]::Error.WriteLine("Services not changed: " + ($failures -join '; '))
    exit 1
}
