$ErrorActionPreference = 'Stop'
Get-Process -Name '*Widget*' | Stop-Process -Force
foreach ($package in 'Microsoft.WidgetsPlatformRuntime', 'MicrosoftWindows.Client.WebExperience') {
    Get-AppxPackage -AllUsers -Name $package | Remove-AppxPackage -AllUsers
}
# The change is made: an Explorer that is not running or does not start again does not undo it.
$ErrorActionPreference = 'Continue'
Stop-Process -Name explorer -Force; Start-Process explorer; Start-Sleep -Milliseconds 1500; (New-Object -ComObject Shell.Application).Windows() | ForEach-Object { $_.Quit() }
exit 0
