$ErrorActionPreference = 'Stop'
# Exactly the endpoints apply recorded, back to what each had. Without a record (an apply of an
# earlier version) the property goes from every endpoint.
$disableEnhancements = '{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5'
$render = 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\MMDevices\Audio\Render'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_audio_enhancements'
$recorded = Get-ItemProperty -Path $state -ErrorAction SilentlyContinue
$endpoints = @()
if ($null -ne $recorded) { $endpoints = @((Get-Item -Path $state).Property) }
else { $endpoints = @(Get-ChildItem -Path $render -ErrorAction SilentlyContinue | ForEach-Object { $_.PSChildName }) }
$failures = @()
foreach ($endpoint in $endpoints) {
    $fx = "$render\$endpoint\FxProperties"
    $before = -1
    if ($null -ne $recorded) { $before = [int]$recorded.$endpoint }
    try {
        if ($before -ge 0) {
            Set-ItemProperty -LiteralPath $fx -Name $disableEnhancements -Value $before -Type DWord
        } elseif ($null -ne (Get-ItemProperty -LiteralPath $fx -Name $disableEnhancements -ErrorAction SilentlyContinue)) {
            Remove-ItemProperty -LiteralPath $fx -Name $disableEnhancements
        }
        # A key apply created goes again once nothing else is in it.
        if ($before -eq -2 -and (Test-Path -LiteralPath $fx) -and @((Get-Item -LiteralPath $fx).Property).Count -eq 0 -and @(Get-ChildItem -LiteralPath $fx).Count -eq 0) {
            Remove-Item -LiteralPath $fx -Recurse -Force
        }
    } catch {
        $failures += "${endpoint}: $($_.Exception.Message)"
    }
}
Restart-Service -Name AudioSrv -Force
if ($failures.Count -gt 0) {
    [Console]::Error.WriteLine("Audio enhancement setting not restored: " + ($failures -join '; '))
    exit 1
}
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
