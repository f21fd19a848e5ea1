$ErrorActionPreference = 'Stop'
$performance = 'HKLM:\SYSTEM\CurrentControlSet\Control\Diagnostics\Performance'
if ($null -ne (Get-ItemProperty -Path $performance -Name DisableDiagnosticTracing -ErrorAction SilentlyContinue)) {
    Remove-ItemProperty -Path $performance -Name DisableDiagnosticTracing
}

# wevtutil can sit waiting for a confirmation that never comes, so each command gets 4 seconds
# and is then ended. Like on apply, a log or task this build lacks does not fail the undo.
$commands = @(
    @('wevtutil.exe', @('set-log', 'Microsoft-Windows-SleepStudy/Diagnostic', '/e:true')),
    @('wevtutil.exe', @('set-log', 'Microsoft-Windows-Kernel-Processor-Power/Diagnostic', '/e:true')),
    @('wevtutil.exe', @('set-log', 'Microsoft-Windows-UserModePowerService/Diagnostic', '/e:true')),
    @('schtasks.exe', @('/Change', '/TN', '"\Microsoft\Windows\Power Efficiency Diagnostics\AnalyzeSystem"', '/ENABLE'))
)
foreach ($command in $commands) {
    $process = Start-Process -FilePath $command[0] -ArgumentList $command[1] -NoNewWindow -PassThru
    if (-not $process.WaitForExit(4000)) {
        Stop-Process -Id $process.Id -Force -ErrorAction SilentlyContinue
        Write-Host "$($command[0]) $($command[1] -join ' ') did not finish within 4 s and was ended."
    }
}
