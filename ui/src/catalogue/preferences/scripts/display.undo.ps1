$ErrorActionPreference = 'Stop'
$desktop = 'HKCU:\Control Panel\Desktop'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\display'
# The mask recorded on apply; without one the value is removed and Windows uses its default.
$before = (Get-ItemProperty -Path $state -Name 'UserPreferencesMask' -ErrorAction SilentlyContinue).UserPreferencesMask
if ($null -ne $before) {
    Set-ItemProperty -Path $desktop -Name 'UserPreferencesMask' -Type Binary -Value ([byte[]]$before)
} elseif ($null -ne (Get-ItemProperty -Path $desktop -Name 'UserPreferencesMask' -ErrorAction SilentlyContinue)) {
    Remove-ItemProperty -Path $desktop -Name 'UserPreferencesMask'
}
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
