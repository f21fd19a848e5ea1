$ErrorActionPreference = 'SilentlyContinue'
$performance = 'HKLM:\SYSTEM\CurrentControlSet\Control\Diagnostics\Performance'
if (-not (Test-Path -Path $performance)) {
    New-Item -Path $performance -Force | Out-Null
}
Set-ItemProperty -Path $performance -Name DisableDiagnosticTracing -Value 1 -Type DWord
# /q:true: wevtutil asks for a confirmation otherwise, which never comes here.
wevtutil.exe set-log 'Microsoft-Windows-SleepStudy/Diagnostic' /e:false /q:true
wevtutil.exe set-log 'Microsoft-Windows-Kernel-Processor-Power/Diagnostic' /e:false /q:true
wevtutil.exe set-log 'Microsoft-Windows-UserModePowerService/Diagnostic' /e:false /q:true
Disable-ScheduledTask -TaskPath '\Microsoft\Windows\Power Efficiency Diagnostics\' -TaskName 'AnalyzeSystem' | Out-Null
exit 0
