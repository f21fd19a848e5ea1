$ErrorActionPreference = 'Stop'
Enable-ScheduledTask -TaskPath '\Microsoft\Windows\DiskCleanup\' -TaskName 'SilentCleanup' | Out-Null
Write-Output 'Storage Sense cleanup configured'
