# Hibernation comes back on only where it was on before apply (or nothing was recorded).
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_hibernation'
$enabled = (Get-ItemProperty -Path $state -Name HibernateEnabled -ErrorAction SilentlyContinue).HibernateEnabled
if ($enabled -ne 0) {
    powercfg.exe /hibernate on
    if ($LASTEXITCODE -ne 0) {
        [Console]::Error.WriteLine("powercfg /hibernate on failed with exit code $LASTEXITCODE")
        exit 1
    }
}
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
