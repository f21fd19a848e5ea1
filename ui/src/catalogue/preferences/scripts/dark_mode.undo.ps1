$ErrorActionPreference = 'Stop'
Stop-Process -Name explorer -Force; Start-Process explorer; Start-Sleep -Milliseconds 1500; (New-Object -ComObject Shell.Application).Windows() | ForEach-Object { $_.Quit() }
