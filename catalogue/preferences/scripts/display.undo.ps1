$ErrorActionPreference = 'Stop'
$desktop = 'HKCU:\Control Panel\Desktop'
$state = 'HKCU:\Software\Korvane\ScriptState\display'
# Where an earlier version kept the record, machine-wide.
$legacy = 'HKLM:\SOFTWARE\Korvane\ScriptState\display'
# The mask recorded on apply; without one the value is removed and Windows uses its default.
$before = (Get-ItemProperty -Path $state -Name 'UserPreferencesMask' -ErrorAction SilentlyContinue).UserPreferencesMask
if ($null -eq $before) { $before = (Get-ItemProperty -Path $legacy -Name 'UserPreferencesMask' -ErrorAction SilentlyContinue).UserPreferencesMask }
if ($null -ne $before) {
    Set-ItemProperty -Path $desktop -Name 'UserPreferencesMask' -Type Binary -Value ([byte[]]$before)
} elseif ($null -ne (Get-ItemProperty -Path $desktop -Name 'UserPreferencesMask' -ErrorAction SilentlyContinue)) {
    Remove-ItemProperty -Path $desktop -Name 'UserPreferencesMask'
}
foreach ($record in $state, $legacy) { if (Test-Path -Path $record) { Remove-Item -Path $record -Recurse -Force } }
