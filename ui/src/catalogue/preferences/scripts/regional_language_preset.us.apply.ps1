$ErrorActionPreference = 'Stop'
$languages = New-WinUserLanguageList -Language 'en-US'
$languages[0].InputMethodTips.Clear()
$languages[0].InputMethodTips.Add('0409:00000409')
Set-WinUserLanguageList -LanguageList $languages -Force
Set-Culture -CultureInfo 'en-US'
Set-WinHomeLocation -GeoId 244
$international = 'HKCU:\Control Panel\International'
Set-ItemProperty -Path $international -Name 'LocaleName' -Value 'en-US'
Set-ItemProperty -Path $international -Name 'sShortDate' -Value 'MM/dd/yyyy'
Set-ItemProperty -Path $international -Name 'sLongDate' -Value 'dddd, MMMM d, yyyy'
# The numbered Preload values are the keyboard layouts loaded at sign-in, in order.
$preload = 'HKCU:\Keyboard Layout\Preload'
if (-not (Test-Path -LiteralPath $preload)) {
    New-Item -Path $preload -Force | Out-Null
}
(Get-Item -LiteralPath $preload).Property | Where-Object { $_ -match '^\d+$' } | ForEach-Object {
    Remove-ItemProperty -LiteralPath $preload -Name $_
}
New-ItemProperty -LiteralPath $preload -Name '1' -PropertyType String -Value '00000409' | Out-Null
Write-Output 'Applied US keyboard and date format'
