$ErrorActionPreference = 'Stop'
# Many drivers have no *EEE keyword at all; for those there is nothing to change.
Get-NetAdapter -Physical | Where-Object { $_.Status -eq 'Up' } | ForEach-Object {
    Set-NetAdapterAdvancedProperty -Name $_.Name -RegistryKeyword '*EEE' -RegistryValue 0 -ErrorAction SilentlyContinue
}
exit 0
