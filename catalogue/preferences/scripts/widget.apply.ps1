$ErrorActionPreference = 'Stop'
Get-Process -Name '*Widget*' | Stop-Process -Force
# For this account only, as undo can register them again only for the account that runs it.
# The packages removed are recorded in this account's hive, for undo.
$state = 'HKCU:\Software\Korvane\ScriptState\widget'
if (-not (Test-Path -Path $state)) { New-Item -Path $state -Force | Out-Null }
$removed = @((Get-ItemProperty -Path $state -Name Removed -ErrorAction SilentlyContinue).Removed | Where-Object { $_ })
foreach ($package in 'Microsoft.WidgetsPlatformRuntime', 'MicrosoftWindows.Client.WebExperience') {
    $installed = Get-AppxPackage -Name $package
    if (-not $installed) { continue }
    if ($removed -notcontains $package) {
        $removed += $package
        Set-ItemProperty -Path $state -Name Removed -Value ([string[]]$removed) -Type MultiString
    }
    $installed | Remove-AppxPackage
}
# The change is made: an Explorer that is not running or does not start again does not undo it.
$ErrorActionPreference = 'Continue'
Stop-Process -Name explorer -Force; Start-Process explorer; Start-Sleep -Milliseconds 1500; (New-Object -ComObject Shell.Application).Windows() | ForEach-Object { $_.Quit() }
exit 0
