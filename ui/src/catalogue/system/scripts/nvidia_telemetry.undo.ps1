$ErrorActionPreference = 'Stop'
# Without the service there is no startup type to put back.
if (Get-Service -Name NvTelemetryContainer -ErrorAction SilentlyContinue) {
    Set-Service -Name NvTelemetryContainer -StartupType Automatic
}
