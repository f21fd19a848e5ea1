$ErrorActionPreference = 'Stop'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\dns_cloudflare'
$recorded = Get-ItemProperty -Path $state -ErrorAction SilentlyContinue
# Every physical adapter, connected or not: the servers it had before apply, or those DHCP hands out.
Get-NetAdapter -Physical | ForEach-Object {
    $guid = [string]$_.InterfaceGuid
    $servers = $null
    if ($null -ne $recorded) { $servers = $recorded.$guid }
    if ($servers) {
        Set-DnsClientServerAddress -InterfaceIndex $_.ifIndex -ServerAddresses @($servers -split '[,\s]+' | Where-Object { $_ })
    } else {
        Set-DnsClientServerAddress -InterfaceIndex $_.ifIndex -ResetServerAddresses
    }
}
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
