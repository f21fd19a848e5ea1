$ErrorActionPreference = 'Stop'
# Puts back what apply recorded: the language list with its input methods, the home location,
# the culture, the date formats and the keyboard layouts. Without a record (an apply of an
# earlier version) nothing is known of what was there, and nothing is changed.
$international = 'HKCU:\Control Panel\International'
$preload = 'HKCU:\Keyboard Layout\Preload'
$state = 'HKCU:\Software\Korvane\ScriptState\regional_language_preset'
$recorded = Get-ItemProperty -Path $state -ErrorAction SilentlyContinue
if ($null -eq $recorded) {
    Write-Output 'No record of the languages before apply; the language settings are left as they are'
    exit 0
}
$languages = $null
# -InputObject: Windows PowerShell 5.1 passes a piped array on as one object.
foreach ($language in (ConvertFrom-Json -InputObject $recorded.Languages)) {
    $one = New-WinUserLanguageList -Language $language.tag
    $one[0].InputMethodTips.Clear()
    foreach ($tip in @($language.tips)) { $one[0].InputMethodTips.Add($tip) }
    if ($null -eq $languages) { $languages = $one } else { $languages.Add($one[0]) }
}
if ($null -ne $languages) { Set-WinUserLanguageList -LanguageList $languages -Force }
Set-Culture -CultureInfo $recorded.Culture
Set-WinHomeLocation -GeoId ([int]$recorded.HomeLocation)
$formats = ConvertFrom-Json -InputObject $recorded.Formats
foreach ($name in 'LocaleName', 'sShortDate', 'sLongDate') {
    if ($null -ne $formats.$name) {
        Set-ItemProperty -Path $international -Name $name -Value $formats.$name
    } elseif ($null -ne (Get-ItemProperty -Path $international -Name $name -ErrorAction SilentlyContinue)) {
        Remove-ItemProperty -Path $international -Name $name
    }
}
# The numbered Preload values are the keyboard layouts loaded at sign-in, in order.
if (-not (Test-Path -LiteralPath $preload)) {
    New-Item -Path $preload -Force | Out-Null
}
(Get-Item -LiteralPath $preload).Property | Where-Object { $_ -match '^\d+$' } | ForEach-Object {
    Remove-ItemProperty -LiteralPath $preload -Name $_
}
$layouts = ConvertFrom-Json -InputObject $recorded.Preload
foreach ($property in @($layouts.PSObject.Properties)) {
    New-ItemProperty -LiteralPath $preload -Name $property.Name -PropertyType String -Value $property.Value | Out-Null
}
Remove-Item -Path $state -Recurse -Force
Write-Output 'Restored the languages, keyboards and formats recorded on apply'
