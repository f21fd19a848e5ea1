$ErrorActionPreference = 'Stop'
# Every physical adapter, connected or not. Adapters without the *EEE keyword were left alone on
# apply and are left alone here.
Get-NetAdapter -Physical | ForEach-Object {
    Set-NetAdapterAdvancedProperty -Name $_.Name -RegistryKeyword '*EEE' -RegistryValue 1 -ErrorAction SilentlyContinue
}
exit 0
