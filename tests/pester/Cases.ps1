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

# Texts: script texts, or steps as Invoke-KorvaneCases takes them.
function New-KorvaneSpecialCase([string] $Id, [string] $Situation, [string[]] $Names, [scriptblock] $Change, [scriptblock] $Setup, [object[]] $Texts) {
    $scripts = Get-KorvaneScripts
    $machine = Get-KorvaneMachineFor $Situation
    if ($Change) { & $Change $machine }
    $run = if ($Texts) { $Texts } else { @($Names | ForEach-Object { $scripts[$_] }) }
    [pscustomobject]@{ Id = $Id; Machine = $machine; Scripts = @($run); Setup = $Setup; Dir = $null }
}

# Links out of the temporary folders: a directory link, a link deeper down, a file link.
$script:TempTree = {
    param($dir)
    # The signed-in user's folder (alice's profile); Temp is the TEMP of the account running the
    # script, another one's when Korvane is elevated by another account, and not to be touched.
    $user = 'C/Users/alice/AppData/Local/Temp'
    foreach ($folder in 'outside/inner', "$user/sub/deeper", 'Windows/Temp', 'Temp') { New-Item -ItemType Directory -Path (Join-Path $dir $folder) -Force | Out-Null }
    foreach ($file in 'outside/precious.txt', 'outside/inner/deep.txt', 'outside-file.txt', "$user/a.txt", "$user/sub/b.txt", "$user/sub/deeper/c.txt", 'Windows/Temp/x.log', 'Temp/admin.txt') {
        Set-Content -LiteralPath (Join-Path $dir $file) -Value 'x'
    }
    New-Item -ItemType SymbolicLink -Path (Join-Path $dir "$user/link") -Target (Join-Path $dir 'outside') | Out-Null
    New-Item -ItemType SymbolicLink -Path (Join-Path $dir "$user/sub/deeper/link2") -Target (Join-Path $dir 'outside/inner') | Out-Null
    New-Item -ItemType SymbolicLink -Path (Join-Path $dir "$user/filelink") -Target (Join-Path $dir 'outside-file.txt') | Out-Null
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
    New-KorvaneSpecialCase 'rt:eee' 'adapter_down' @('energy_efficient_ethernet.apply.ps1', 'energy_efficient_ethernet.undo.ps1')
    New-KorvaneSpecialCase 'services-refused' 'ordinary' @('services.apply.ps1', 'services.undo.ps1') { param($m) $m.services.CDPSvc.refuses = @('Set-Service') }
    New-KorvaneSpecialCase 'rt:msi' 'ordinary' @('msi_mode_gpu.apply.ps1', 'msi_mode_gpu.undo.ps1')
    New-KorvaneSpecialCase 'audio-denied' 'ordinary' @('disable_audio_enhancements.apply.ps1') { param($m)
        $m.registry_denied = @('HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\MMDevices\Audio\Render\{0.0.0.00000000}.{aaaa}\FxProperties') }
    New-KorvaneSpecialCase 'logs-failing' 'ordinary' @('diagnostic_logging.undo.ps1') { param($m) $m.failing_logs = @('Microsoft-Windows-SleepStudy/Diagnostic') }
    New-KorvaneSpecialCase 'logs-missing' 'ordinary' @('diagnostic_logging.undo.ps1') { param($m) $m.missing_logs = @('Microsoft-Windows-Kernel-Processor-Power/Diagnostic') }
    $elevatedByAdmin = { param($m) $m.process_user = 'admin' }
    New-KorvaneSpecialCase 'temp:catalogue' 'ordinary' @('delete_temp_files.apply.ps1') $elevatedByAdmin -Setup $TempTree
    New-KorvaneSpecialCase 'temp:core' 'ordinary' -Change $elevatedByAdmin -Setup $TempTree -Texts @(Get-KorvaneCoreClearTempScript)
    New-KorvaneSpecialCase 'rt:services' 'ordinary' @('services.apply.ps1', 'services.undo.ps1')
    New-KorvaneSpecialCase 'rt:hypervisor-none' 'ordinary' @('disable_vbs_memory_integrity.apply.ps1', 'disable_vbs_memory_integrity.undo.ps1')
    New-KorvaneSpecialCase 'rt:hypervisor-off' 'ordinary' @('disable_vbs_memory_integrity.apply.ps1', 'disable_vbs_memory_integrity.undo.ps1') { param($m) $m.hypervisorlaunchtype = 'Off' }
    New-KorvaneSpecialCase 'undo-without-record:hypervisor' 'ordinary' @('disable_vbs_memory_integrity.undo.ps1') { param($m) $m.hypervisorlaunchtype = 'Off' }
    New-KorvaneSpecialCase 'rt:display' 'ordinary' @('display.apply.ps1', 'display.undo.ps1')
    New-KorvaneSpecialCase 'rt:wer' 'ordinary' @('disable_error_reporting.apply.ps1', 'disable_error_reporting.undo.ps1')
    $scripts = Get-KorvaneScripts
    # Apply, then undo without a record (an earlier version's apply recorded nothing), on a machine
    # whose services start as Windows ships them.
    New-KorvaneSpecialCase 'undo-without-record:services' 'ordinary' -Change { param($m)
        foreach ($name in $ShippedServices.Keys) {
            $values = @{ Start = @($ShippedServices[$name][0], 'DWord') }
            if ($ShippedServices[$name][1]) { $values.DelayedAutostart = @(1, 'DWord') }
            $m.registry["HKLM:\SYSTEM\CurrentControlSet\Services\$name"] = $values
        } } -Texts @($scripts['services.apply.ps1'], "Remove-Item -Path 'HKLM:\SOFTWARE\Korvane\ScriptState\services' -Recurse -Force", $scripts['services.undo.ps1'])
    # Two accounts apply the visual effects, each with a mask of its own; each undoes its own.
    $account = { param($name) @{ Core = (@{ account = $name } | ConvertTo-Json -Compress); Text = '' } }
    New-KorvaneSpecialCase 'display-two-accounts' 'ordinary' -Setup { param($dir)
        $desktop = Join-Path $dir 'hives/bob/Control Panel/Desktop'
        New-Item -ItemType Directory -Path $desktop -Force | Out-Null
        [IO.File]::WriteAllText((Join-Path $desktop '.values.json'), (@{ UserPreferencesMask = @{ value = $BobMask; type = 'Binary' } } | ConvertTo-Json -Depth 4))
    } -Texts @($scripts['display.apply.ps1'], (& $account 'bob'), $scripts['display.apply.ps1'], $scripts['display.undo.ps1'], (& $account 'alice'), $scripts['display.undo.ps1'])
    # The record key exists from an earlier apply, with a value besides the record.
    New-KorvaneSpecialCase 'hardening-key-kept' 'ordinary' @('security_hardening.apply.ps1') { param($m)
        $m.registry['HKLM:\SOFTWARE\Korvane\ScriptState\security_hardening'] = @{ DisabledRules = @(@('RemoteAssistance-PnrpSvc-In'), 'MultiString'); Since = @('2026-01-05', 'String') } }
    foreach ($tweak in $PowerSettings.Keys) {
        # A plan a policy manages refuses changes, to apply and to undo.
        New-KorvaneSpecialCase "power-refused:$tweak" 'ordinary' @("$tweak.apply.ps1", "$tweak.undo.ps1") { param($m) $m.power.refuses = @($OemPlan) }
        # The user makes a plan between two applies; undo gives it its values back too.
        New-KorvaneSpecialCase "plan-since:$tweak" 'ordinary' -Change { param($m) $m.power.values[$PowerSettings[$tweak].setting] = $PowerSettings[$tweak].default } `
            -Texts @($scripts["$tweak.apply.ps1"], "powercfg /duplicatescheme $Balanced", $scripts["$tweak.apply.ps1"], $scripts["$tweak.undo.ps1"])
    }
}

# Case folders for every case, fresh.
function Initialize-KorvaneCases($Cases) {
    foreach ($case in $Cases) {
        $case.Dir = New-KorvaneCase ($case.Id -replace '[|:]', '_') $case.Machine
        if ($case.Setup) { & $case.Setup $case.Dir }
    }
}

# ---------------------------------------------------------------- apply, then undo, as it was

# The definition's registry values as the core writes them before apply, and as its journal puts
# them back before undo (from the machine as it was before the first apply): a value that was not
# there is deleted, and a key the values created is deleted once it is empty again.
function ConvertTo-KorvaneCoreValue($Entry) {
    $value = if ($Entry.Type -in 'DWord', 'QWord') { [int64]$Entry.Value } else { [string]$Entry.Value }
    @{ path = $Entry.Path; name = $Entry.Name; value = $value; type = $Entry.Type }
}

function Find-KorvaneFixtureKey($Machine, [string] $Key) {
    foreach ($k in $Machine.registry.Keys) { if ($k -ieq $Key) { return $k } }
    $null
}

function Get-KorvaneJournalRestore($Machine, $Entry) {
    $registry = @(foreach ($e in $Entry.registry) {
        $key = Find-KorvaneFixtureKey $Machine $e.Path
        $found = $null
        if ($key) { foreach ($n in $Machine.registry[$key].Keys) { if ($n -ieq $e.Name) { $found = $Machine.registry[$key][$n] } } }
        if ($null -eq $found) { @{ path = $e.Path; name = $e.Name; absent = $true } }
        else { @{ path = $e.Path; name = $e.Name; value = $found[0]; type = $found[1] } }
    })
    $created = [Collections.Generic.List[string]]::new()
    foreach ($e in $Entry.registry) {
        $parts = $e.Path -split '\\'
        for ($n = $parts.Count; $n -ge 2; $n--) {
            $key = $parts[0..($n - 1)] -join '\'
            $existed = @($Machine.registry.Keys | Where-Object { $_ -ieq $key -or $_.StartsWith("$key\", [StringComparison]::OrdinalIgnoreCase) }).Count -gt 0
            if ($existed) { break }
            if (-not $created.Contains($key)) { $created.Add($key) }
        }
    }
    # Deepest first, so that a parent is empty by the time its turn comes.
    @{ registry = $registry; remove_empty_keys = @($created | Sort-Object { ($_ -split '\\').Count } -Descending) }
}

# What Windows cannot give back exactly, by "<tweak>|<machine>" or "<tweak>" (every machine): a
# pattern of the difference lines it explains, and why.
$script:PropertyExceptions = @{
    # Korvane's own place for what its scripts record is kept while Korvane is installed; the
    # uninstaller removes it.
    '*' = @{ pattern = '^key (hklm|hkcu):\\software\\korvane(\\scriptstate)?: '; why = 'Korvane''s own record keys stay until uninstall' }
    # Windows changes no advanced property of an adapter that is not plugged in; undo names the
    # adapter, which keeps EEE off (the entry's warning says so).
    'energy_efficient_ethernet|trouble' = @{ pattern = '^adapter \{11111111-1111-1111-1111-111111111111\} \*EEE: 1 -> 0$'; why = 'unplugged adapter keeps EEE off' }
}

# One case per script tweak (and option) and property machine: apply, apply again (the first
# record wins), then undo after the core's journal restore.
function Get-KorvanePropertyCases {
    $scripts = Get-KorvaneScripts
    $entries = Get-KorvaneEntries
    foreach ($name in @($scripts.Keys | Where-Object { $_ -like '*.apply.ps1' })) {
        $parts = $name -split '\.'
        $id = $parts[0]
        $option = if ($parts.Count -eq 4) { $parts[1] } else { $null }
        $undo = if ($scripts.Contains("$id.$option.undo.ps1")) { "$id.$option.undo.ps1" } else { "$id.undo.ps1" }
        if (-not $scripts.Contains($undo)) { continue }
        $entry = $entries[$id]
        $label = if ($option) { "$id.$option" } else { $id }
        foreach ($machineName in $PropertyMachines.Keys) {
            if ($Env:KORVANE_PESTER_ROWS -and "property|$label|$machineName" -notmatch $Env:KORVANE_PESTER_ROWS) { continue }
            $machine = Get-KorvaneMachine
            & $PropertyMachines[$machineName].change $machine
            $applyCore = @{ registry = @($entry.registry | Where-Object { $_ } | ForEach-Object { ConvertTo-KorvaneCoreValue $_ }) } | ConvertTo-Json -Depth 6 -Compress
            $restore = Get-KorvaneJournalRestore $machine $entry
            $restore.events = @($PropertyMachines[$machineName].before_undo)
            $steps = @(
                @{ Core = $applyCore; Text = $scripts[$name] },
                @{ Core = $applyCore; Text = $scripts[$name] },
                @{ Core = ($restore | ConvertTo-Json -Depth 6 -Compress); Text = $scripts[$undo] }
            )
            [pscustomobject]@{ Id = "property|$label|$machineName"; Tweak = $label; MachineName = $machineName; Machine = $machine; Scripts = $steps; Setup = $null; Dir = $null }
        }
    }
}
