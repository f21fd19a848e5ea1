# Recent drivers no longer install this service; then there is nothing to stop.
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\nvidia_telemetry'
$start = (Get-ItemProperty -Path 'HKLM:\SYSTEM\CurrentControlSet\Services\NvTelemetryContainer' -Name Start -ErrorAction SilentlyContinue).Start
if ($null -ne $start -and -not (Test-Path -Path $state)) {
    New-Item -Path $state -Force -ErrorAction SilentlyContinue | Out-Null
    Set-ItemProperty -Path $state -Name Start -Value ([int]$start) -Type DWord -ErrorAction SilentlyContinue
}
Set-Service -Name NvTelemetryContainer -StartupType Disabled -ErrorAction SilentlyContinue
Stop-Service -Name NvTelemetryContainer -Force -ErrorAction SilentlyContinue
exit 0
