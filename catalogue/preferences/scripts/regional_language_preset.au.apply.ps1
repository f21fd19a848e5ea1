$ErrorActionPreference = 'Stop'
# What the user had before the first apply, for undo: the language list with each language's
# input methods (an IME or a second keyboard), the home location (the Store's region), the
# culture, the date formats and the keyboard layouts loaded at sign-in.
$international = 'HKCU:\Control Panel\International'
$preload = 'HKCU:\Keyboard Layout\Preload'
$state = 'HKCU:\Software\Korvane\ScriptState\regional_language_preset'
if (-not (Test-Path -Path $state)) {
    $before = @(foreach ($language in (Get-WinUserLanguageList)) { @{ tag = $language.LanguageTag; tips = @($language.InputMethodTips) } })
    $formats = @{}
    $current = Get-ItemProperty -Path $international -ErrorAction SilentlyContinue
    foreach ($name in 'LocaleName', 'sShortDate', 'sLongDate') {
        if ($null -ne $current -and $null -ne $current.$name) { $formats[$name] = [string]$current.$name }
    }
    $layouts = [ordered]@{}
    if (Test-Path -LiteralPath $preload) {
        foreach ($name in @((Get-Item -LiteralPath $preload).Property | Where-Object { $_ -match '^\d+$' })) {
            $layouts[$name] = [string](Get-ItemProperty -LiteralPath $preload -Name $name).$name
        }
    }
    New-Item -Path $state -Force | Out-Null
    Set-ItemProperty -Path $state -Name Languages -Value (ConvertTo-Json -InputObject $before -Compress -Depth 4) -Type String
    Set-ItemProperty -Path $state -Name HomeLocation -Value ([int](Get-WinHomeLocation).GeoId) -Type DWord
    Set-ItemProperty -Path $state -Name Culture -Value ([string](Get-Culture).Name) -Type String
    Set-ItemProperty -Path $state -Name Formats -Value (ConvertTo-Json -InputObject $formats -Compress) -Type String
    Set-ItemProperty -Path $state -Name Preload -Value (ConvertTo-Json -InputObject $layouts -Compress) -Type String
}

$languages = New-WinUserLanguageList -Language 'en-AU'
$languages[0].InputMethodTips.Clear()
$languages[0].InputMethodTips.Add('0c09:00000409')
Set-WinUserLanguageList -LanguageList $languages -Force
Set-Culture -CultureInfo 'en-AU'
Set-WinHomeLocation -GeoId 12
Set-ItemProperty -Path $international -Name 'LocaleName' -Value 'en-AU'
Set-ItemProperty -Path $international -Name 'sShortDate' -Value 'dd/MM/yyyy'
Set-ItemProperty -Path $international -Name 'sLongDate' -Value 'dddd, d MMMM yyyy'
# The numbered Preload values are the keyboard layouts loaded at sign-in, in order.
if (-not (Test-Path -LiteralPath $preload)) {
    New-Item -Path $preload -Force | Out-Null
}
(Get-Item -LiteralPath $preload).Property | Where-Object { $_ -match '^\d+$' } | ForEach-Object {
    Remove-ItemProperty -LiteralPath $preload -Name $_
}
New-ItemProperty -LiteralPath $preload -Name '1' -PropertyType String -Value '00000409' | Out-Null
Write-Output 'Applied AU keyboard and date format'
