$ErrorActionPreference = 'Stop'
# The "disable all enhancements" property of each playback endpoint. Every endpoint is tried;
# the ones that refuse are named at the end and fail the script. What each endpoint had before the
# first apply (-1: none; -2: not even its FxProperties key) is recorded, for undo.
$disableEnhancements = '{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_audio_enhancements'
if (-not (Test-Path -Path $state)) { New-Item -Path $state -Force | Out-Null }
$recorded = Get-ItemProperty -Path $state
$failures = @()
foreach ($endpoint in @(Get-ChildItem -Path 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\MMDevices\Audio\Render' -ErrorAction SilentlyContinue)) {
    try {
        $fx = Join-Path $endpoint.PSPath 'FxProperties'
        if ($null -eq $recorded.($endpoint.PSChildName)) {
            $before = -2
            if (Test-Path -LiteralPath $fx) {
                $before = (Get-ItemProperty -LiteralPath $fx -Name $disableEnhancements -ErrorAction SilentlyContinue).$disableEnhancements
                if ($null -eq $before) { $before = -1 }
            }
            Set-ItemProperty -Path $state -Name $endpoint.PSChildName -Value ([int]$before) -Type DWord
        }
        if (-not (Test-Path -LiteralPath $fx)) {
            New-Item -Path $fx -Force | Out-Null
        }
        Set-ItemProperty -LiteralPath $fx -Name $disableEnhancements -Value 1 -Type DWord
    } catch {
        $failures += "$($endpoint.PSChildName): $($_.Exception.Message)"
    }
}
# The audio service reads the property when it starts.
try {
    Restart-Service -Name AudioSrv -Force
} catch {
    $failures += "AudioSrv: $($_.Exception.Message)"
}
if ($failures.Count -gt 0) {
    [Console]::Error.WriteLine("Audio enhancements not disabled: " + ($failures -join '; '))
    exit 1
}
