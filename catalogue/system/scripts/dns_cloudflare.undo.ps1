$ErrorActionPreference = 'Stop'
$interfaces = 'HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces'
$interfaces6 = 'HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip6\Parameters\Interfaces'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\dns_cloudflare'
if (-not (Test-Path -Path $state)) { exit 0 }
$recorded = Get-ItemProperty -Path $state
# Exactly the adapters apply changed, by GUID, with the IPv4 servers each had (empty: DHCP). An
# adapter that is disabled or unplugged now has no interface for the DNS cmdlets, so its setting
# is written where Windows keeps it and applies when the adapter is back.
$failures = @()
foreach ($guid in @((Get-Item -Path $state).Property)) {
    $servers = @([string]$recorded.$guid -split '[,\s]+' | Where-Object { $_ })
    $adapter = Get-NetAdapter -Physical -IncludeHidden | Where-Object { [string]$_.InterfaceGuid -eq $guid -and $_.Status -ne 'Disabled' }
    try {
        if ($adapter) {
            if ($servers.Count -gt 0) {
                Set-DnsClientServerAddress -InterfaceIndex $adapter.ifIndex -ServerAddresses $servers
            } else {
                # A reset empties both families: the IPv6 servers apply left alone are set again.
                $v6 = @([string](Get-ItemProperty -Path (Join-Path $interfaces6 $guid) -Name NameServer -ErrorAction SilentlyContinue).NameServer -split '[,\s]+' | Where-Object { $_ })
                Set-DnsClientServerAddress -InterfaceIndex $adapter.ifIndex -ResetServerAddresses
                if ($v6.Count -gt 0) { Set-DnsClientServerAddress -InterfaceIndex $adapter.ifIndex -ServerAddresses $v6 }
            }
        } elseif (Test-Path -Path (Join-Path $interfaces $guid)) {
            Set-ItemProperty -Path (Join-Path $interfaces $guid) -Name NameServer -Value ($servers -join ',') -Type String
        }
    } catch {
        $failures += "${guid}: $($_.Exception.Message)"
    }
}
if ($failures.Count -gt 0) {
    [Console]::Error.WriteLine("DNS servers not restored: " + ($failures -join '; '))
    exit 1
}
Remove-Item -Path $state -Recurse -Force
