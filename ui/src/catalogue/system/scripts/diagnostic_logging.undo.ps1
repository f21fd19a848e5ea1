$ErrorActionPreference = 'Stop'
$performance = 'HKLM:\SYSTEM\CurrentControlSet\Control\Diagnostics\Performance'
if ($null -ne (Get-ItemProperty -Path $performance -Name DisableDiagnosticTracing -ErrorAction SilentlyContinue)) {
    Remove-ItemProperty -Path $performance -Name DisableDiagnosticTracing
}

# /q:true answers wevtutil's confirmation. Like on apply, a log or task this build lacks does not
# fail the undo; any other failure does.
$failures = @()
foreach ($log in @('Microsoft-Windows-SleepStudy/Diagnostic', 'Microsoft-Windows-Kernel-Processor-Power/Diagnostic', 'Microsoft-Windows-UserModePowerService/Diagnostic')) {
    wevtutil.exe get-log $log | Out-Null
    if ($LASTEXITCODE -ne 0) { continue }
    wevtutil.exe set-log $log /e:true /q:true
    if ($LASTEXITCODE -ne 0) { $failures += "${log}: wevtutil exit $LASTEXITCODE" }
}
$taskPath = '\Microsoft\Windows\Power Efficiency Diagnostics\'
if (Get-ScheduledTask -TaskPath $taskPath -TaskName 'AnalyzeSystem' -ErrorAction SilentlyContinue) {
    try {
        Enable-ScheduledTask -TaskPath $taskPath -TaskName 'AnalyzeSystem' | Out-Null
    } catch {
        $failures += "AnalyzeSystem: $($_.Exception.Message)"
    }
}
if ($failures.Count -gt 0) {
    [Console]::Error.WriteLine("Diagnostic logging not restored: " + ($failures -join '; '))
    exit 1
}
