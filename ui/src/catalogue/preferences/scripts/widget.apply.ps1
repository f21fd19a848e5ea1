$ErrorActionPreference = 'Stop'
Get-Process -Name '*Widget*' | Stop-Process -Force
foreach ($package in 'Microsoft.WidgetsPlatformRuntime', 'MicrosoftWindows.Client.WebExperience') {
    Get-AppxPackage -AllUsers -Name $package | Remove-AppxPackage -AllUsers
}
Stop-Process -Name explorer -Force; Start-Process explorer; Start-Sleep -Milliseconds 1500; (New-Object -ComObject Shell.Application).Windows() | ForEach-Object { $_.Quit() }
