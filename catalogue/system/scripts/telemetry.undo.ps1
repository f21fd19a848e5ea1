$ErrorActionPreference = 'Stop'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\telemetry'
$userState = 'HKCU:\Software\Korvane\ScriptState\telemetry'
$rules = 'HKCU:\Software\Microsoft\Siuf\Rules'
# The start type recorded on apply, else Automatic, as Windows ships it; without the service there
# is nothing to put back.
$start = (Get-ItemProperty -Path $state -Name Start -ErrorAction SilentlyContinue).Start
$types = @{ 2 = 'Automatic'; 3 = 'Manual'; 4 = 'Disabled' }
$type = 'Automatic'
if ($null -ne $start -and $types.ContainsKey([int]$start)) { $type = $types[[int]$start] }
if (Get-Service -Name diagtrack -ErrorAction SilentlyContinue) {
    Set-Service -Name diagtrack -StartupType $type
}
# The feedback period goes back only where apply removed one.
$period = Get-ItemProperty -Path $userState -ErrorAction SilentlyContinue
if ($null -ne $period -and $null -ne $period.PeriodInNanoSeconds) {
    if (-not (Test-Path -Path $rules)) { New-Item -Path $rules -Force | Out-Null }
    $kind = if ($period.PeriodKind) { $period.PeriodKind } else { 'QWord' }
    Set-ItemProperty -Path $rules -Name PeriodInNanoSeconds -Value ([int64]$period.PeriodInNanoSeconds) -Type $kind
}
foreach ($record in $state, $userState) { if (Test-Path -Path $record) { Remove-Item -Path $record -Recurse -Force } }
exit 0
