$ErrorActionPreference = 'Stop'
# Many drivers have no *EEE keyword at all; for those, and where it is off already, there is
# nothing to change. What each adapter had before the first apply is recorded by its GUID, for undo.
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\energy_efficient_ethernet'
if (-not (Test-Path -Path $state)) { New-Item -Path $state -Force | Out-Null }
$recorded = Get-ItemProperty -Path $state
Get-NetAdapter -Physical | Where-Object { $_.Status -eq 'Up' } | ForEach-Object {
    $eee = Get-NetAdapterAdvancedProperty -Name $_.Name -RegistryKeyword '*EEE' -ErrorAction SilentlyContinue
    if ($null -eq $eee -or [string]@($eee.RegistryValue)[0] -eq '0') { return }
    $guid = [string]$_.InterfaceGuid
    if ($null -eq $recorded.$guid) { Set-ItemProperty -Path $state -Name $guid -Value ([string]@($eee.RegistryValue)[0]) -Type String }
    Set-NetAdapterAdvancedProperty -Name $_.Name -RegistryKeyword '*EEE' -RegistryValue 0
}
exit 0
