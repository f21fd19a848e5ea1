$ErrorActionPreference = 'SilentlyContinue'
# Xbox Live and Xbox services keep their own hosts for Game Bar. Keys without a Start value are
# not services (drivers' parameter keys and the like). Each service's value before the first apply
# (-1: none) is recorded, for undo.
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\service_host_split'
if (-not (Test-Path -Path $state)) { New-Item -Path $state -Force | Out-Null }
$recorded = Get-ItemProperty -Path $state
Get-ChildItem -Path 'HKLM:\SYSTEM\CurrentControlSet\Services' |
    Where-Object { $_.PSChildName -notmatch 'Xbl' -and $_.PSChildName -notmatch 'Xbox' } |
    ForEach-Object {
        if ($null -eq $_.GetValue('Start')) { return }
        $before = $_.GetValue('SvcHostSplitDisable')
        if ($before -eq 1) { return }
        if ($null -eq $recorded.($_.PSChildName)) {
            if ($null -eq $before) { $before = -1 }
            Set-ItemProperty -Path $state -Name $_.PSChildName -Value ([int]$before) -Type DWord
        }
        Set-ItemProperty -Path $_.PSPath -Name SvcHostSplitDisable -Value 1 -Type DWord
    }
exit 0
