$ErrorActionPreference = 'SilentlyContinue'
# Xbox Live and Xbox services keep their own hosts for Game Bar. Keys without a Start value are
# not services (drivers' parameter keys and the like).
Get-ChildItem -Path 'HKLM:\SYSTEM\CurrentControlSet\Services' |
    Where-Object { $_.PSChildName -notmatch 'Xbl' -and $_.PSChildName -notmatch 'Xbox' } |
    ForEach-Object {
        if ($null -ne $_.GetValue('Start')) {
            Set-ItemProperty -Path $_.PSPath -Name SvcHostSplitDisable -Value 1 -Type DWord
        }
    }
exit 0
