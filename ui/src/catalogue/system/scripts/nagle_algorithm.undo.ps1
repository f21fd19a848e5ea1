$ErrorActionPreference = 'Stop'
$interfaces = 'HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces'
Get-NetAdapter -Physical | Where-Object { $_.Status -eq 'Up' } | ForEach-Object {
    $key = Join-Path $interfaces $_.InterfaceGuid
    if (Test-Path -Path $key) {
        foreach ($name in @('TcpAckFrequency', 'TCPNoDelay')) {
            if ($null -ne (Get-ItemProperty -Path $key -Name $name -ErrorAction SilentlyContinue)) {
                Remove-ItemProperty -Path $key -Name $name
            }
        }
    }
}
