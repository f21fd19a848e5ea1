$ErrorActionPreference = 'Stop'
Set-Service -Name WerSvc -StartupType Manual
