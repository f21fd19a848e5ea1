$ErrorActionPreference = 'Stop'
# Removal leaves the packages staged under WindowsApps; registering the newest main package's
# manifest (name_version_arch__publisher, not a resource split) brings each one back.
# The packages apply removed for this account; without a record (an apply of an earlier version),
# both.
$windowsApps = 'C:\Program Files\WindowsApps'
$state = 'HKCU:\Software\Korvane\ScriptState\widget'
$packages = @('Microsoft.WidgetsPlatformRuntime', 'MicrosoftWindows.Client.WebExperience')
if (Test-Path -Path $state) { $packages = @((Get-ItemProperty -Path $state -Name Removed -ErrorAction SilentlyContinue).Removed | Where-Object { $_ }) }
$registered = 0
foreach ($package in $packages) {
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
if ($registered -eq 0 -and $packages.Count -gt 0) {
    [Console]::Error.WriteLine('The Widgets packages are no longer on this PC; reinstall the Windows Web Experience Pack from the Microsoft Store.')
    exit 1
}
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
# The change is made: an Explorer that is not running or does not start again does not undo it.
$ErrorActionPreference = 'Continue'
Stop-Process -Name explorer -Force; Start-Process explorer; Start-Sleep -Milliseconds 1500; (New-Object -ComObject Shell.Application).Windows() | ForEach-Object { $_.Quit() }
exit 0
