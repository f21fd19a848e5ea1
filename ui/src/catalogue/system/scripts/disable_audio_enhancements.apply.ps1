$ErrorActionPreference = 'SilentlyContinue'
# The "disable all enhancements" property of each playback endpoint.
$disableEnhancements = '{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5'
Get-ChildItem -Path 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\MMDevices\Audio\Render' | ForEach-Object {
    $fx = Join-Path $_.PSPath 'FxProperties'
    if (-not (Test-Path -LiteralPath $fx)) {
        New-Item -Path $fx -Force | Out-Null
    }
    Set-ItemProperty -LiteralPath $fx -Name $disableEnhancements -Value 1 -Type DWord
}
# The audio service reads the property when it starts.
Restart-Service -Name AudioSrv -Force
exit 0
