$ErrorActionPreference = 'Stop'
$interfaces = 'HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces'
Get-NetAdapter -Physical | Where-Object { $_.Status -eq 'Up' } | ForEach-Object {
    $key = Join-Path $interfaces $_.InterfaceGuid
    if (Test-Path -Path $key) {
        Set-ItemProperty -Path $key -Name TcpAckFrequency -Value 1 -Type DWord
        Set-ItemProperty -Path $key -Name TCPNoDelay -Value 1 -Type DWord
    }
}
