$ErrorActionPreference = 'Stop'
Set-Service -Name WerSvc -StartupType Disabled
Stop-Service -Name WerSvc -Force
