$ErrorActionPreference = 'SilentlyContinue'
$performance = 'HKLM:\SYSTEM\CurrentControlSet\Control\Diagnostics\Performance'
$logs = @('Microsoft-Windows-SleepStudy/Diagnostic', 'Microsoft-Windows-Kernel-Processor-Power/Diagnostic', 'Microsoft-Windows-UserModePowerService/Diagnostic')
$taskPath = '\Microsoft\Windows\Power Efficiency Diagnostics\'
# What was on before the first apply, for undo: the tracing value (-1: none; -2: not even its
# key), the logs that were enabled, and whether the analysis task was.
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\diagnostic_logging'
if (-not (Test-Path -Path $state)) {
    $tracing = -2
    if (Test-Path -Path $performance) {
        $tracing = (Get-ItemProperty -Path $performance -Name DisableDiagnosticTracing).DisableDiagnosticTracing
        if ($null -eq $tracing) { $tracing = -1 }
    }
    $enabled = @($logs | Where-Object { ((wevtutil.exe get-log $_) | Out-String) -match '(?m)^enabled:\s*true' })
    $task = Get-ScheduledTask -TaskPath $taskPath -TaskName 'AnalyzeSystem'
    New-Item -Path $state -Force | Out-Null
    Set-ItemProperty -Path $state -Name DisableDiagnosticTracing -Value ([int]$tracing) -Type DWord
    Set-ItemProperty -Path $state -Name EnabledLogs -Value ([string[]]$enabled) -Type MultiString
    Set-ItemProperty -Path $state -Name TaskEnabled -Value ([int]($null -ne $task -and $task.State -ne 'Disabled')) -Type DWord
}
if (-not (Test-Path -Path $performance)) {
    New-Item -Path $performance -Force | Out-Null
}
Set-ItemProperty -Path $performance -Name DisableDiagnosticTracing -Value 1 -Type DWord
# /q:true: wevtutil asks for a confirmation otherwise, which never comes here.
foreach ($log in $logs) { wevtutil.exe set-log $log /e:false /q:true }
Disable-ScheduledTask -TaskPath $taskPath -TaskName 'AnalyzeSystem' | Out-Null
exit 0
