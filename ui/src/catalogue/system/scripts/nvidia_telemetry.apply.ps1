# Recent drivers no longer install this service; then there is nothing to stop.
Set-Service -Name NvTelemetryContainer -StartupType Disabled -ErrorAction SilentlyContinue
Stop-Service -Name NvTelemetryContainer -Force -ErrorAction SilentlyContinue
exit 0
