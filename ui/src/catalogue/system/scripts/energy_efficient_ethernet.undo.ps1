$ErrorActionPreference = 'Stop'
# Adapters without the *EEE keyword were left alone on apply and are left alone here.
Get-NetAdapter -Physical | Where-Object { $_.Status -eq 'Up' } | ForEach-Object {
    Set-NetAdapterAdvancedProperty -Name $_.Name -RegistryKeyword '*EEE' -RegistryValue 1 -ErrorAction SilentlyContinue
}
