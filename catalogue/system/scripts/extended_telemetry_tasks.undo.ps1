$ErrorActionPreference = 'Stop'
# Only the tasks apply turned off; without a record (an apply of an earlier version), every task
# of the list. Tasks that this Windows build does not have are skipped.
$tasks = @(
    @('\Microsoft\Windows\Application Experience\', 'AitAgent'),
    @('\Microsoft\Windows\Application Experience\', 'PcaPatchDbTask'),
    @('\Microsoft\Windows\Customer Experience Improvement Program\', 'BthSQM'),
    @('\Microsoft\Windows\Customer Experience Improvement Program\', 'KernelCeipTask'),
    @('\Microsoft\Windows\DiskDiagnostic\', 'Microsoft-Windows-DiskDiagnosticResolver'),
    @('\Microsoft\Windows\Maintenance\', 'WinSAT'),
    @('\Microsoft\Windows\PI\', 'Sqm-Tasks'),
    @('\Microsoft\Windows\Windows Error Reporting\', 'QueueReporting')
)
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\extended_telemetry_tasks'
$recorded = $null
if (Test-Path -Path $state) { $recorded = @((Get-ItemProperty -Path $state -Name Disabled -ErrorAction SilentlyContinue).Disabled | Where-Object { $_ }) }
foreach ($task in $tasks) {
    if ($null -ne $recorded -and $recorded -notcontains ($task[0] + $task[1])) { continue }
    if (Get-ScheduledTask -TaskPath $task[0] -TaskName $task[1] -ErrorAction SilentlyContinue) {
        Enable-ScheduledTask -TaskPath $task[0] -TaskName $task[1] | Out-Null
    }
}
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
