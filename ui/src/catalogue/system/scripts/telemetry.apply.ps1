$ErrorActionPreference = 'SilentlyContinue'
# Defender may be absent or replaced by another antivirus; that is not a reason to stop.
try { Set-MpPreference -SubmitSamplesConsent 2 } catch { }
Set-Service -Name diagtrack -StartupType Disabled
if (Get-Service -Name wermgr) {
    Set-Service -Name wermgr -StartupType Disabled
}
# With the split threshold at the installed memory, svchost keeps its services grouped.
$installedBytes = (Get-CimInstance -ClassName Win32_PhysicalMemory | Measure-Object -Property Capacity -Sum).Sum
if ($installedBytes -gt 0) {
    $installedKb = [uint32]($installedBytes / 1024)
    Set-ItemProperty -Path 'HKLM:\SYSTEM\CurrentControlSet\Control' -Name SvcHostSplitThresholdInKB -Value $installedKb -Type DWord
}
Remove-ItemProperty -Path 'HKCU:\Software\Microsoft\Siuf\Rules' -Name PeriodInNanoSeconds
exit 0
