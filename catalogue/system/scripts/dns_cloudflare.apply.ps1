$ErrorActionPreference = 'Stop'
# IPv4 only: the adapters' IPv6 servers are left as they are.
$interfaces = 'HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\dns_cloudflare'
if (-not (Test-Path -Path $state)) { New-Item -Path $state -Force | Out-Null }
$recorded = Get-ItemProperty -Path $state
Get-NetAdapter -Physical | Where-Object { $_.Status -eq 'Up' } | ForEach-Object {
    # The adapter's own IPv4 servers before the first apply (empty: handed out by DHCP), by its
    # GUID, for undo.
    $guid = [string]$_.InterfaceGuid
    if ($null -eq $recorded.$guid) {
        $servers = (Get-ItemProperty -Path (Join-Path $interfaces $guid) -Name NameServer -ErrorAction SilentlyContinue).NameServer
        if ($null -eq $servers) { $servers = '' }
        Set-ItemProperty -Path $state -Name $guid -Value $servers -Type String
    }
    Set-DnsClientServerAddress -InterfaceIndex $_.ifIndex -ServerAddresses @('1.1.1.1', '1.0.0.1')
}
exit 0
