$ErrorActionPreference = 'Stop'
# As on apply, a missing or replaced Defender does not block the rest.
try { Set-MpPreference -SubmitSamplesConsent 1 } catch { Write-Host "Sample submission consent left as it is: $($_.Exception.Message)" }
Set-Service -Name diagtrack -StartupType Automatic
if (Get-Service -Name wermgr -ErrorAction SilentlyContinue) {
    Set-Service -Name wermgr -StartupType Automatic
}
exit 0
