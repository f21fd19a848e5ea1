$ErrorActionPreference = 'Stop'
# Exactly the interface values apply changed, by GUID, whether the adapter is connected, disabled
# or unplugged now (its interface key stays): the value each had, or none.
$interfaces = 'HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\nagle_algorithm'
if (-not (Test-Path -Path $state)) { exit 0 }
$recorded = Get-ItemProperty -Path $state
foreach ($entry in @((Get-Item -Path $state).Property | Where-Object { $_ -like '*|*' })) {
    $guid, $name = $entry -split '\|', 2
    $key = Join-Path $interfaces $guid
    if (-not (Test-Path -Path $key)) { continue }
    $before = [int]$recorded.$entry
    if ($before -ge 0) {
        Set-ItemProperty -Path $key -Name $name -Value $before -Type DWord
    } elseif ($null -ne (Get-ItemProperty -Path $key -Name $name -ErrorAction SilentlyContinue)) {
        Remove-ItemProperty -Path $key -Name $name
    }
}
Remove-Item -Path $state -Recurse -Force
