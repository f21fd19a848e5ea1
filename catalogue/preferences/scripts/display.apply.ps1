$ErrorActionPreference = 'Stop'
$desktop = 'HKCU:\Control Panel\Desktop'
# The mask before the first apply, for undo: the user's own setting, recorded in the user's hive.
$state = 'HKCU:\Software\Korvane\ScriptState\display'
$before = (Get-ItemProperty -Path $desktop -Name 'UserPreferencesMask' -ErrorAction SilentlyContinue).UserPreferencesMask
if ($null -ne $before -and -not (Test-Path -Path $state)) {
    New-Item -Path $state -Force | Out-Null
    Set-ItemProperty -Path $state -Name 'UserPreferencesMask' -Type Binary -Value ([byte[]]$before)
}
# The visual-effects bit mask: animations, shadows and smooth scrolling off, font smoothing kept.
Set-ItemProperty -Path $desktop -Name 'UserPreferencesMask' -Type Binary -Value ([byte[]](0x90, 0x12, 0x03, 0x80, 0x10, 0x00, 0x00, 0x00))
