$ErrorActionPreference = 'Stop'
# Only the tasks apply turned off; without a record (an apply of an earlier version), every task
# of the list. Tasks that this Windows build does not have are skipped.
$tasks = @(
    @('\Microsoft\Windows\Application Experience\', 'Microsoft Compatibility Appraiser'),
    @('\Microsoft\Windows\Application Experience\', 'ProgramDataUpdater'),
    @('\Microsoft\Windows\Application Experience\', 'StartupAppTask'),
    @('\Microsoft\Windows\Customer Experience Improvement Program\', 'Consolidator'),
    @('\Microsoft\Windows\Customer Experience Improvement Program\', 'UsbCeip'),
    @('\Microsoft\Windows\DiskDiagnostic\', 'Microsoft-Windows-DiskDiagnosticDataCollector'),
    @('\Microsoft\Windows\Feedback\Siuf\', 'DmClient'),
    @('\Microsoft\Windows\Feedback\Siuf\', 'DmClientOnScenarioDownload')
)
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_telemetry_tasks'
$recorded = $null
if (Test-Path -Path $state) { $recorded = @((Get-ItemProperty -Path $state -Name Disabled -ErrorAction SilentlyContinue).Disabled | Where-Object { $_ }) }
foreach ($task in $tasks) {
    if ($null -ne $recorded -and $recorded -notcontains ($task[0] + $task[1])) { continue }
    if (Get-ScheduledTask -TaskPath $task[0] -TaskName $task[1] -ErrorAction SilentlyContinue) {
        Enable-ScheduledTask -TaskPath $task[0] -TaskName $task[1] | Out-Null
    }
}
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
