$ErrorActionPreference = 'Stop'
# Removal leaves the packages staged under WindowsApps; registering the newest main package's
# manifest (name_version_arch__publisher, not a resource split) brings each one back.
$windowsApps = 'C:\Program Files\WindowsApps'
$registered = 0
foreach ($package in 'Microsoft.WidgetsPlatformRuntime', 'MicrosoftWindows.Client.WebExperience') {
    $newest = Get-ChildItem -Path $windowsApps -Directory -Filter "${package}_*" |
        Where-Object { $_.Name -match '^[^_]+_[\d.]+_[^_]+__[^_]+$' } |
        Sort-Object -Property @{ Expression = { [version]($_.Name -split '_')[1] } } -Descending |
        Select-Object -First 1
    $manifest = $null
    if ($null -ne $newest) { $manifest = Join-Path $newest.FullName 'AppxManifest.xml' }
    if ($null -eq $manifest -or -not (Test-Path -LiteralPath $manifest)) {
        Write-Warning "No AppxManifest.xml of $package under $windowsApps"
        continue
    }
    Add-AppxPackage -Register $manifest -DisableDevelopmentMode
    $registered++
}
if ($registered -eq 0) {
    [Console]::Error.WriteLine('The Widgets packages are no longer on this PC; reinstall the Windows Web Experience Pack from the Microsoft Store.')
    exit 1
}
# The change is made: an Explorer that is not running or does not start again does not undo it.
$ErrorActionPreference = 'Continue'
Stop-Process -Name explorer -Force; Start-Process explorer; Start-Sleep -Milliseconds 1500; (New-Object -ComObject Shell.Application).Windows() | ForEach-Object { $_.Quit() }
exit 0
