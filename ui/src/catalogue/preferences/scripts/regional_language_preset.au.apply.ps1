$ErrorActionPreference = 'Stop'
$languages = New-WinUserLanguageList -Language 'en-AU'
$languages[0].InputMethodTips.Clear()
$languages[0].InputMethodTips.Add('0c09:00000409')
Set-WinUserLanguageList -LanguageList $languages -Force
Set-Culture -CultureInfo 'en-AU'
Set-WinHomeLocation -GeoId 12
$international = 'HKCU:\Control Panel\International'
Set-ItemProperty -Path $international -Name 'LocaleName' -Value 'en-AU'
Set-ItemProperty -Path $international -Name 'sShortDate' -Value 'dd/MM/yyyy'
Set-ItemProperty -Path $international -Name 'sLongDate' -Value 'dddd, d MMMM yyyy'
# The numbered Preload values are the keyboard layouts loaded at sign-in, in order.
$preload = 'HKCU:\Keyboard Layout\Preload'
if (-not (Test-Path -LiteralPath $preload)) {
    New-Item -Path $preload -Force | Out-Null
}
(Get-Item -LiteralPath $preload).Property | Where-Object { $_ -match '^\d+$' } | ForEach-Object {
    Remove-ItemProperty -LiteralPath $preload -Name $_
}
New-ItemProperty -LiteralPath $preload -Name '1' -PropertyType String -Value '00000409' | Out-Null
Write-Output 'Applied AU keyboard and date format'
