$ErrorActionPreference = 'Stop'
$performance = 'HKLM:\SYSTEM\CurrentControlSet\Control\Diagnostics\Performance'
$logs = @('Microsoft-Windows-SleepStudy/Diagnostic', 'Microsoft-Windows-Kernel-Processor-Power/Diagnostic', 'Microsoft-Windows-UserModePowerService/Diagnostic')
$taskPath = '\Microsoft\Windows\Power Efficiency Diagnostics\'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\diagnostic_logging'
# What apply recorded; without a record (an apply of an earlier version), the tracing value goes
# and every log and the task are turned on.
$recorded = Get-ItemProperty -Path $state -ErrorAction SilentlyContinue
$tracing = -1
$enabledLogs = $logs
$taskEnabled = 1
if ($null -ne $recorded) {
    $tracing = [int]$recorded.DisableDiagnosticTracing
    $enabledLogs = @($recorded.EnabledLogs | Where-Object { $_ })
    $taskEnabled = [int]$recorded.TaskEnabled
}
if ($tracing -ge 0) {
    Set-ItemProperty -Path $performance -Name DisableDiagnosticTracing -Value $tracing -Type DWord
} elseif ($null -ne (Get-ItemProperty -Path $performance -Name DisableDiagnosticTracing -ErrorAction SilentlyContinue)) {
    Remove-ItemProperty -Path $performance -Name DisableDiagnosticTracing
}
if ($tracing -eq -2 -and (Test-Path -Path $performance) -and @((Get-Item -Path $performance).Property).Count -eq 0 -and @(Get-ChildItem -Path $performance).Count -eq 0) {
    Remove-Item -Path $performance -Recurse -Force
}

# /q:true answers wevtutil's confirmation. Like on apply, a log or task this build lacks does not
# fail the undo; any other failure does.
$failures = @()
foreach ($log in $enabledLogs) {
    wevtutil.exe get-log $log | Out-Null
    if ($LASTEXITCODE -ne 0) { continue }
    wevtutil.exe set-log $log /e:true /q:true
    if ($LASTEXITCODE -ne 0) { $failures += "${log}: wevtutil exit $LASTEXITCODE" }
}
if ($taskEnabled -eq 1 -and (Get-ScheduledTask -TaskPath $taskPath -TaskName 'AnalyzeSystem' -ErrorAction SilentlyContinue)) {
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
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
