$ErrorActionPreference = 'Stop'
# Tasks that this Windows build does not have are skipped.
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
foreach ($task in $tasks) {
    if (Get-ScheduledTask -TaskPath $task[0] -TaskName $task[1] -ErrorAction SilentlyContinue) {
        Disable-ScheduledTask -TaskPath $task[0] -TaskName $task[1] | Out-Null
    }
}
