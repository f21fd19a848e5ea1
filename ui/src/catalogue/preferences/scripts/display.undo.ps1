$ErrorActionPreference = 'Stop'
$desktop = 'HKCU:\Control Panel\Desktop'
if ($null -ne (Get-ItemProperty -Path $desktop -Name 'UserPreferencesMask' -ErrorAction SilentlyContinue)) {
    Remove-ItemProperty -Path $desktop -Name 'UserPreferencesMask'
}
