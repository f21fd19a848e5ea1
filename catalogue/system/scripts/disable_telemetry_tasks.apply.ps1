$ErrorActionPreference = 'Stop'
# Tasks that this Windows build does not have, or that are off already, are skipped. The tasks
# this turns off are recorded, for undo.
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
if (-not (Test-Path -Path $state)) { New-Item -Path $state -Force | Out-Null }
$disabled = @((Get-ItemProperty -Path $state -Name Disabled -ErrorAction SilentlyContinue).Disabled | Where-Object { $_ })
foreach ($task in $tasks) {
    $found = Get-ScheduledTask -TaskPath $task[0] -TaskName $task[1] -ErrorAction SilentlyContinue
    if (-not $found -or $found.State -eq 'Disabled') { continue }
    if ($disabled -notcontains ($task[0] + $task[1])) {
        $disabled += $task[0] + $task[1]
        Set-ItemProperty -Path $state -Name Disabled -Value ([string[]]$disabled) -Type MultiString
    }
    Disable-ScheduledTask -TaskPath $task[0] -TaskName $task[1] | Out-Null
}
