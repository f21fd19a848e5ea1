# The taskbar picks up the Copilot button setting when Explorer starts again.
# The setting is done by now: an Explorer that is not running or does not start again leaves it so.
$ErrorActionPreference = 'Continue'
Stop-Process -Name explorer -Force; Start-Process explorer; Start-Sleep -Milliseconds 1500; (New-Object -ComObject Shell.Application).Windows() | ForEach-Object { $_.Quit() }
exit 0
