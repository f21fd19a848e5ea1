# The runs the tests read: the table (each catalogue script on each machine it can tell apart from
# the ordinary one) and the cases of particular behaviours (apply then undo on one machine, and
# machines set up for one case). A case: Id, Machine, Scripts (texts, run in order), and Setup
# (optional, given the case folder).

function Get-KorvaneMachineFor([string] $Situation) {
    $machine = Get-KorvaneMachine
    & $Situations[$Situation].change $machine
    $machine
}

function Get-KorvaneTable {
    $scripts = Get-KorvaneScripts
    foreach ($name in $scripts.Keys) {
        foreach ($situation in $Situations.Keys) {
            if ($scripts[$name] -notmatch $Situations[$situation].relevant) { continue }
            # A developer's shortcut while changing a few scripts: only the table rows whose id matches.
            if ($Env:KORVANE_PESTER_ROWS -and "$name|$situation" -notmatch $Env:KORVANE_PESTER_ROWS) { continue }
            $expected = $ExpectedFailures["$name|$situation"]
            if ($null -eq $expected) { $expected = 0 }
            [pscustomobject]@{
                Id = "$name|$situation"; Script = $name; Situation = $situation; Expected = $expected
                Machine = (Get-KorvaneMachineFor $situation); Scripts = @($scripts[$name]); Setup = $null; Dir = $null
            }
        }
    }
}

function New-KorvaneSpecialCase([string] $Id, [string] $Situation, [string[]] $Names, [scriptblock] $Change, [scriptblock] $Setup, [string[]] $Texts) {
    $scripts = Get-KorvaneScripts
    $machine = Get-KorvaneMachineFor $Situation
    if ($Change) { & $Change $machine }
    $run = if ($Texts) { $Texts } else { @($Names | ForEach-Object { $scripts[$_] }) }
    [pscustomobject]@{ Id = $Id; Machine = $machine; Scripts = @($run); Setup = $Setup; Dir = $null }
}

# Links out of the temporary folders: a directory link, a link deeper down, a file link.
$script:TempTree = {
    param($dir)
    foreach ($folder in 'outside/inner', 'Temp/sub/deeper', 'Windows/Temp') { New-Item -ItemType Directory -Path (Join-Path $dir $folder) -Force | Out-Null }
    foreach ($file in 'outside/precious.txt', 'outside/inner/deep.txt', 'outside-file.txt', 'Temp/a.txt', 'Temp/sub/b.txt', 'Temp/sub/deeper/c.txt', 'Windows/Temp/x.log') {
        Set-Content -LiteralPath (Join-Path $dir $file) -Value 'x'
    }
    New-Item -ItemType SymbolicLink -Path (Join-Path $dir 'Temp/link') -Target (Join-Path $dir 'outside') | Out-Null
    New-Item -ItemType SymbolicLink -Path (Join-Path $dir 'Temp/sub/deeper/link2') -Target (Join-Path $dir 'outside/inner') | Out-Null
    New-Item -ItemType SymbolicLink -Path (Join-Path $dir 'Temp/filelink') -Target (Join-Path $dir 'outside-file.txt') | Out-Null
    New-Item -ItemType SymbolicLink -Path (Join-Path $dir 'Windows/Temp/wlink') -Target (Join-Path $dir 'outside') | Out-Null
}

function Get-KorvaneSpecialCases {
    New-KorvaneSpecialCase 'plan-nothing-to-copy' 'no_high_performance' @('high_performance_power_plan.apply.ps1') { param($m) $m.power.duplicate_fails = $true }
    New-KorvaneSpecialCase 'rt:plan' 'ordinary' @('high_performance_power_plan.apply.ps1', 'high_performance_power_plan.undo.ps1')
    New-KorvaneSpecialCase 'rt:firewall' 'non_english' @('security_hardening.apply.ps1', 'security_hardening.undo.ps1')
    New-KorvaneSpecialCase 'rt:usb' 'ordinary' @('disable_usb_suspend.apply.ps1', 'disable_usb_suspend.undo.ps1') { param($m) $m.power.scheme_values = @{ "$OemPlan/$Usb" = @(0, 1) } }
    New-KorvaneSpecialCase 'undo-without-record:usb' 'ordinary' @('disable_usb_suspend.undo.ps1') { param($m) $m.power.scheme_values = @{ "$OemPlan/$Usb" = @(0, 0) } }
    New-KorvaneSpecialCase 'rt:dns' 'adapter_down' @('dns_cloudflare.apply.ps1', 'dns_cloudflare.undo.ps1')
    New-KorvaneSpecialCase 'rt:nagle' 'adapter_down' @('nagle_algorithm.apply.ps1', 'nagle_algorithm.undo.ps1')
    New-KorvaneSpecialCase 'rt:msi' 'ordinary' @('msi_mode_gpu.apply.ps1', 'msi_mode_gpu.undo.ps1')
    New-KorvaneSpecialCase 'audio-denied' 'ordinary' @('disable_audio_enhancements.apply.ps1') { param($m)
        $m.registry_denied = @('HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\MMDevices\Audio\Render\{0.0.0.00000000}.{aaaa}\FxProperties') }
    New-KorvaneSpecialCase 'logs-failing' 'ordinary' @('diagnostic_logging.undo.ps1') { param($m) $m.failing_logs = @('Microsoft-Windows-SleepStudy/Diagnostic') }
    New-KorvaneSpecialCase 'logs-missing' 'ordinary' @('diagnostic_logging.undo.ps1') { param($m) $m.missing_logs = @('Microsoft-Windows-Kernel-Processor-Power/Diagnostic') }
    New-KorvaneSpecialCase 'temp:catalogue' 'ordinary' @('delete_temp_files.apply.ps1') -Setup $TempTree
    New-KorvaneSpecialCase 'temp:core' 'ordinary' -Setup $TempTree -Texts @(Get-KorvaneCoreClearTempScript)
    New-KorvaneSpecialCase 'rt:services' 'ordinary' @('services.apply.ps1', 'services.undo.ps1')
    New-KorvaneSpecialCase 'rt:hypervisor-none' 'ordinary' @('disable_vbs_memory_integrity.apply.ps1', 'disable_vbs_memory_integrity.undo.ps1')
    New-KorvaneSpecialCase 'rt:hypervisor-off' 'ordinary' @('disable_vbs_memory_integrity.apply.ps1', 'disable_vbs_memory_integrity.undo.ps1') { param($m) $m.hypervisorlaunchtype = 'Off' }
    New-KorvaneSpecialCase 'undo-without-record:hypervisor' 'ordinary' @('disable_vbs_memory_integrity.undo.ps1') { param($m) $m.hypervisorlaunchtype = 'Off' }
    New-KorvaneSpecialCase 'rt:display' 'ordinary' @('display.apply.ps1', 'display.undo.ps1')
    New-KorvaneSpecialCase 'rt:wer' 'ordinary' @('disable_error_reporting.apply.ps1', 'disable_error_reporting.undo.ps1')
}

# Case folders for every case, fresh.
function Initialize-KorvaneCases($Cases) {
    foreach ($case in $Cases) {
        $case.Dir = New-KorvaneCase ($case.Id -replace '[|:]', '_') $case.Machine
        if ($case.Setup) { & $case.Setup $case.Dir }
    }
}
