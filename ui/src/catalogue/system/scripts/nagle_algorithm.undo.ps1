$ErrorActionPreference = 'Stop'
# Every interface key, whichever adapter it belongs to and whether it is connected now.
$interfaces = 'HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces'
foreach ($key in @(Get-ChildItem -Path $interfaces)) {
    foreach ($name in @('TcpAckFrequency', 'TCPNoDelay')) {
        if ($null -ne (Get-ItemProperty -Path $key.PSPath -Name $name -ErrorAction SilentlyContinue)) {
            Remove-ItemProperty -Path $key.PSPath -Name $name
        }
    }
}
