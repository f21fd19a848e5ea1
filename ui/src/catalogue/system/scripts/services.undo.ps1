$ErrorActionPreference = 'Stop'
# The startup types recorded on apply; where none was recorded, the types Windows ships with.
# Services are not started again here.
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
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\services'
$recorded = Get-ItemProperty -Path $state -ErrorAction SilentlyContinue
$startNames = @{ 2 = 'Automatic'; 3 = 'Manual'; 4 = 'Disabled' }

$failures = @()
foreach ($name in $startupTypes.Keys) {
    if (-not (Get-Service -Name $name -ErrorAction SilentlyContinue)) { continue }
    try {
        $type = $startupTypes[$name]
        if ($null -ne $recorded -and $startNames.ContainsKey([int]$recorded."$name.Start")) { $type = $startNames[[int]$recorded."$name.Start"] }
        Set-Service -Name $name -StartupType $type
        if ($null -ne $recorded -and $null -ne $recorded."$name.DelayedAutostart") {
            Set-ItemProperty -Path "HKLM:\SYSTEM\CurrentControlSet\Services\$name" -Name DelayedAutostart -Value ([int]$recorded."$name.DelayedAutostart") -Type DWord
        }
    } catch {
        $failures += "${name}: $($_.Exception.Message)"
    }
}
foreach ($name in $delayedStart) {
    if (-not (Get-Service -Name $name -ErrorAction SilentlyContinue)) { continue }
    try {
        $key = "HKLM:\SYSTEM\CurrentControlSet\Services\$name"
        $start = 2
        $delayed = 0
        if ($null -ne $recorded -and $null -ne $recorded."$name.Start") { $start = [int]$recorded."$name.Start" }
        if ($null -ne $recorded -and $null -ne $recorded."$name.DelayedAutostart") { $delayed = [int]$recorded."$name.DelayedAutostart" }
        Set-ItemProperty -Path $key -Name Start -Value $start -Type DWord
        Set-ItemProperty -Path $key -Name DelayedAutostart -Value $delayed -Type DWord
    } catch {
        $failures += "${name}: $($_.Exception.Message)"
    }
}
if ($failures.Count -gt 0) {
    [Console]::Error.WriteLine("Services not restored: " + ($failures -join '; '))
    exit 1
}
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
