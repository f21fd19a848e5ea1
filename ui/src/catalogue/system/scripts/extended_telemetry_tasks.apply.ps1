$ErrorActionPreference = 'Stop'
# Tasks that this Windows build does not have are skipped.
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
foreach ($task in $tasks) {
    if (Get-ScheduledTask -TaskPath $task[0] -TaskName $task[1] -ErrorAction SilentlyContinue) {
        Disable-ScheduledTask -TaskPath $task[0] -TaskName $task[1] | Out-Null
    }
}
