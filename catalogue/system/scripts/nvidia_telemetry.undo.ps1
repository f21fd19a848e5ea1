$ErrorActionPreference = 'Stop'
# The start type recorded on apply, else Automatic. Without the service there is no startup
# type to put back.
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\nvidia_telemetry'
if (Get-Service -Name NvTelemetryContainer -ErrorAction SilentlyContinue) {
    $type = 'Automatic'
    $start = (Get-ItemProperty -Path $state -Name Start -ErrorAction SilentlyContinue).Start
    if ($start -eq 3) { $type = 'Manual' } elseif ($start -eq 4) { $type = 'Disabled' }
    Set-Service -Name NvTelemetryContainer -StartupType $type
}
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
