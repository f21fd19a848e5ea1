$ErrorActionPreference = 'Stop'
# Exactly the adapters apply changed, by GUID, connected or not, back to the value each had.
# Windows cannot change the properties of an adapter that is not plugged in: such an adapter is
# named and keeps its setting.
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\energy_efficient_ethernet'
if (-not (Test-Path -Path $state)) { exit 0 }
$recorded = Get-ItemProperty -Path $state
$failures = @()
foreach ($guid in @((Get-Item -Path $state).Property)) {
    $adapter = Get-NetAdapter -Physical -IncludeHidden | Where-Object { [string]$_.InterfaceGuid -eq $guid }
    if (-not $adapter) {
        Write-Output "Adapter $guid is not plugged in; its Energy Efficient Ethernet setting is left off"
        continue
    }
    try {
        Set-NetAdapterAdvancedProperty -Name $adapter.Name -RegistryKeyword '*EEE' -RegistryValue $recorded.$guid
    } catch {
        $failures += "$($adapter.Name): $($_.Exception.Message)"
    }
}
if ($failures.Count -gt 0) {
    [Console]::Error.WriteLine("Energy Efficient Ethernet not restored: " + ($failures -join '; '))
    exit 1
}
Remove-Item -Path $state -Recurse -Force
