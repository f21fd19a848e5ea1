$ErrorActionPreference = 'SilentlyContinue'
# What this changes besides the registry values, as it was before the first apply, for undo: the
# telemetry service's start type (machine-wide) and the feedback period (this user's).
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\telemetry'
$userState = 'HKCU:\Software\Korvane\ScriptState\telemetry'
$rules = 'HKCU:\Software\Microsoft\Siuf\Rules'
if (-not (Test-Path -Path $state)) {
    $start = (Get-ItemProperty -Path 'HKLM:\SYSTEM\CurrentControlSet\Services\DiagTrack' -Name Start).Start
    New-Item -Path $state -Force | Out-Null
    if ($null -ne $start) { Set-ItemProperty -Path $state -Name Start -Value ([int]$start) -Type DWord }
}
if (-not (Test-Path -Path $userState)) {
    New-Item -Path $userState -Force | Out-Null
    $period = (Get-ItemProperty -Path $rules -Name PeriodInNanoSeconds).PeriodInNanoSeconds
    if ($null -ne $period) {
        Set-ItemProperty -Path $userState -Name PeriodInNanoSeconds -Value $period -Type String
        Set-ItemProperty -Path $userState -Name PeriodKind -Value ([string](Get-Item -Path $rules).GetValueKind('PeriodInNanoSeconds')) -Type String
    }
}
Set-Service -Name diagtrack -StartupType Disabled
Remove-ItemProperty -Path $rules -Name PeriodInNanoSeconds
exit 0
