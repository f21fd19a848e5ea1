# Whether hibernation was on before the first apply, for undo (Windows keeps it as HibernateEnabled).
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_hibernation'
if (-not (Test-Path -Path $state)) {
    $enabled = (Get-ItemProperty -Path 'HKLM:\SYSTEM\CurrentControlSet\Control\Power' -Name HibernateEnabled -ErrorAction SilentlyContinue).HibernateEnabled
    if ($null -eq $enabled) { $enabled = 1 }
    New-Item -Path $state -Force | Out-Null
    Set-ItemProperty -Path $state -Name HibernateEnabled -Value ([int]$enabled) -Type DWord
}
powercfg.exe /hibernate off
if ($LASTEXITCODE -ne 0) {
    [Console]::Error.WriteLine("powercfg /hibernate off failed with exit code $LASTEXITCODE")
    exit 1
}
