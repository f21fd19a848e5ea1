$ErrorActionPreference = 'Stop'
# The visual-effects bit mask: animations, shadows and smooth scrolling off, font smoothing kept.
Set-ItemProperty -Path 'HKCU:\Control Panel\Desktop' -Name 'UserPreferencesMask' -Type Binary -Value ([byte[]](0x90, 0x12, 0x03, 0x80, 0x10, 0x00, 0x00, 0x00))
