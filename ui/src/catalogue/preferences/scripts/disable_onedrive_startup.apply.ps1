# Best effort: OneDrive may be neither registered to start nor running.
$ErrorActionPreference = 'SilentlyContinue'
Remove-ItemProperty -Path 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Run' -Name 'OneDrive'
Stop-Process -Name 'OneDrive' -Force
exit 0
