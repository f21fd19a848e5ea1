$ErrorActionPreference = 'Stop'
$interfaces = 'HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces'
# Each interface's values before the first apply (-1: none), by GUID, for undo.
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\nagle_algorithm'
if (-not (Test-Path -Path $state)) { New-Item -Path $state -Force | Out-Null }
$recorded = Get-ItemProperty -Path $state
Get-NetAdapter -Physical | Where-Object { $_.Status -eq 'Up' } | ForEach-Object {
    $guid = [string]$_.InterfaceGuid
    $key = Join-Path $interfaces $guid
    if (-not (Test-Path -Path $key)) { return }
    foreach ($name in 'TcpAckFrequency', 'TCPNoDelay') {
        if ($null -eq $recorded."$guid|$name") {
            $before = (Get-ItemProperty -Path $key -Name $name -ErrorAction SilentlyContinue).$name
            if ($null -eq $before) { $before = -1 }
            Set-ItemProperty -Path $state -Name "$guid|$name" -Value ([int]$before) -Type DWord
        }
        Set-ItemProperty -Path $key -Name $name -Value 1 -Type DWord
    }
}
