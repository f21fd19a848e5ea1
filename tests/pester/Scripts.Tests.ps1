# Every apply and undo script of the catalogue, run as the core runs it, over the machines of
# Machines.ps1; then the cases that pin the behaviours that went wrong once. All child runs happen
# once, side by side, before the first test; the tests read their results.
#
# Windows PowerShell 5.1, which the core starts on users' machines, differs from the PowerShell 7
# here where noted beside the case. The exit-code rule the table relies on (under -Command the
# exit code is 1 when the last statement failed, even silently, and 0 otherwise) holds in both.

BeforeDiscovery {
    . (Join-Path $PSScriptRoot 'Harness.ps1')
    . (Join-Path $PSScriptRoot 'Machines.ps1')
    . (Join-Path $PSScriptRoot 'Cases.ps1')
    $table = @(Get-KorvaneTable | ForEach-Object { @{ Id = $_.Id; Script = $_.Script; Situation = $_.Situation; Expected = $_.Expected } })
    $property = @(Get-KorvanePropertyCases | ForEach-Object { @{ Id = $_.Id; Tweak = $_.Tweak; MachineName = $_.MachineName } })
}

BeforeAll {
    . (Join-Path $PSScriptRoot 'Harness.ps1')
    . (Join-Path $PSScriptRoot 'Machines.ps1')
    . (Join-Path $PSScriptRoot 'Cases.ps1')
    Initialize-KorvaneStubs
    $script:Cases = @(Get-KorvaneTable) + @(Get-KorvaneSpecialCases) + @(Get-KorvanePropertyCases)
    if ($Env:KORVANE_PESTER_ROWS) { $script:Cases = @($Cases | Where-Object { $_.Id -match $Env:KORVANE_PESTER_ROWS }) }
    Initialize-KorvaneCases $Cases
    $script:Before = @{}
    foreach ($case in $Cases) { if ($case.Id -like 'property|*') { $Before[$case.Id] = Get-KorvaneSnapshot $case.Dir } }
    $script:Results = Invoke-KorvaneCases $Cases
    $script:CaseDirs = @{}
    foreach ($case in $Cases) { $CaseDirs[$case.Id] = $case.Dir }

    function Get-Run([string] $Id, [int] $Index = 0) { $Results[$Id][$Index] }
    function Get-CallTexts([string] $Id, [int] $Index = 0) { @((Get-Run $Id $Index).Calls | ForEach-Object { Format-KorvaneCall $_ }) }
    function Get-Registry([string] $Id) { Get-KorvaneRegistry $CaseDirs[$Id] }
    function Get-Native([string] $Id) { Get-KorvaneNative $CaseDirs[$Id] }
    # Calls that must never happen, whatever the script and the machine.
    function Get-ForbiddenCalls($Run) {
        foreach ($call in $Run.Calls) {
            $text = Format-KorvaneCall $call
            # Deletes every user and OEM power plan and reverts other applied power settings.
            if ($call.cmd -eq 'powercfg' -and $text -match '/restoredefaultschemes') { $text }
            # Firewall groups by display name: translated, so nothing matches off English Windows.
            if ($call.cmd -eq 'netsh' -and $text -match 'group=') { $text }
            # Windows PowerShell 5.1 follows junctions and directory links under -Recurse and
            # deletes their targets (PowerShell 7 does not, so the call itself is what is checked).
            if ($call.cmd -eq 'Remove-Item' -and $call.args.Recurse -and -not ("$($call.args.Path)$($call.args.LiteralPath)" -match '^(HKLM|HKCU):')) { $text }
        }
    }
}

Describe 'every script on every machine it can tell apart' {
    It '<Script> on the <Situation> machine exits <Expected> and makes no forbidden call' -ForEach $table -AllowNullOrEmptyForEach {
        $run = Get-Run $Id
        if ($run.Exit -ne $Expected) { throw "exit $($run.Exit), expected $Expected; stderr: $($run.Err)" }
        if ($Expected -ne 0) { $run.Err.Trim() | Should -Not -BeNullOrEmpty -Because 'a failure says what failed' }
        @(Get-ForbiddenCalls $run) | Should -BeNullOrEmpty
    }
}

Describe 'apply, then undo, leaves the machine as it was' {
    It '<Tweak> on the <MachineName> machine, applied twice' -ForEach $property -AllowNullOrEmptyForEach {
        $runs = $Results[$Id]
        foreach ($n in 0..2) {
            if ($runs[$n].Exit -ne 0) { throw "run $n exit $($runs[$n].Exit); stderr: $($runs[$n].Err)" }
        }
        $exceptions = @($PropertyExceptions['*'], $PropertyExceptions[$Tweak], $PropertyExceptions["$Tweak|$MachineName"]) | Where-Object { $_ }
        $left = @(Compare-KorvaneSnapshot $Before[$Id] (Get-KorvaneSnapshot $CaseDirs[$Id]) | Where-Object {
            $line = $_; -not ($exceptions | Where-Object { $line -match $_.pattern }) })
        $left | Should -BeNullOrEmpty
    }
}

Describe 'the Korvane power plan' {
    It 'is copied from the active plan where Windows has no High Performance, keeping every other plan' {
        (Get-Run 'high_performance_power_plan.apply.ps1|no_high_performance').Exit | Should -Be 0
        $native = Get-Native 'high_performance_power_plan.apply.ps1|no_high_performance'
        $names = @($native.schemes | ForEach-Object { $_.name })
        $names | Should -Contain 'Acme Quiet'
        $names | Should -Contain 'Korvane - Ultimate Performance'
        $plan = $native.schemes | Where-Object { $_.name -eq 'Korvane - Ultimate Performance' }
        $native.active | Should -Be $plan.guid
        Get-CallTexts 'high_performance_power_plan.apply.ps1|no_high_performance' | Should -Contain "powercfg /duplicatescheme $OemPlan"
    }

    It 'is copied from High Performance where Windows hides it from the list' {
        Get-CallTexts 'high_performance_power_plan.apply.ps1|high_performance_hidden' | Should -Contain "powercfg /duplicatescheme $HighPerformance"
        Get-CallTexts 'high_performance_power_plan.apply.ps1|high_performance_hidden' | Should -Not -Contain "powercfg /duplicatescheme $OemPlan"
    }

    It 'fails with nothing changed when no scheme can be copied' {
        $run = Get-Run 'plan-nothing-to-copy'
        $run.Exit | Should -Be 1
        $run.Err | Should -Match 'nothing was changed'
        @((Get-CallTexts 'plan-nothing-to-copy') -match 'powercfg /(setactive|setacvalueindex|changename|delete)') | Should -BeNullOrEmpty
    }

    It 'leaves the processor idle states on and turns core parking off, nothing else of the processor' {
        $plan = (Get-Native 'high_performance_power_plan.apply.ps1|ordinary').active
        $calls = @(Get-CallTexts 'high_performance_power_plan.apply.ps1|ordinary' | Where-Object { $_ -like 'powercfg /setacvalueindex*' })
        $calls | Should -Contain "powercfg /setacvalueindex $plan 54533251-82be-4824-96c1-47b60b740d00 IDLEDISABLE 0"
        $calls | Should -Contain "powercfg /setacvalueindex $plan 54533251-82be-4824-96c1-47b60b740d00 CPMINCORES 100"
        # The performance check interval (4d2b0152-...) is no parking setting.
        $calls | Where-Object { $_ -notmatch ' (IDLEDISABLE|CPMINCORES|PROCTHROTTLEMIN|PROCTHROTTLEMAX) ' } | Should -BeNullOrEmpty
    }

    It 'gives back the plan that was active before, and deletes itself' {
        (Get-Run 'rt:plan' 1).Exit | Should -Be 0
        $native = Get-Native 'rt:plan'
        $native.active | Should -Be $OemPlan
        @($native.schemes | Where-Object { $_.name -eq 'Korvane - Ultimate Performance' }) | Should -BeNullOrEmpty
    }
}

Describe 'Remote Assistance firewall rules' {
    It 'are found by group resource id on a non-English Windows, and only the enabled ones are turned off' {
        (Get-Run 'security_hardening.apply.ps1|non_english').Exit | Should -Be 0
        Get-CallTexts 'security_hardening.apply.ps1|non_english' | Where-Object { $_ -like 'Disable-NetFirewallRule*' } |
            Should -Be @('Disable-NetFirewallRule Name=RemoteAssistance-In-TCP', 'Disable-NetFirewallRule Name=RemoteAssistance-Out-TCP')
    }

    It 'are turned on again on undo only where apply turned them off' {
        (Get-Run 'rt:firewall' 1).Exit | Should -Be 0
        Get-CallTexts 'rt:firewall' 1 | Where-Object { $_ -like 'Enable-NetFirewallRule*' } |
            Should -Be @('Enable-NetFirewallRule Name=RemoteAssistance-In-TCP', 'Enable-NetFirewallRule Name=RemoteAssistance-Out-TCP')
    }
}

Describe 'power setting changes' {
    It '<Script> activates the current scheme again after its last change' -ForEach @(
        @{ Script = 'disable_usb_suspend.apply.ps1' }, @{ Script = 'disable_usb_suspend.undo.ps1' },
        @{ Script = 'disable_cpu_core_parking.apply.ps1' }, @{ Script = 'disable_cpu_core_parking.undo.ps1' },
        @{ Script = 'disable_wifi_power_saving.apply.ps1' }, @{ Script = 'disable_wifi_power_saving.undo.ps1' }
    ) {
        $powercfg = @(Get-CallTexts "$Script|ordinary" | Where-Object { $_ -like 'powercfg *' })
        $lastChange = [Array]::FindLastIndex([string[]]$powercfg, [Predicate[string]] { param($c) $c -match 'value index' -or $c -match 'setacvalueindex|setdcvalueindex' })
        $lastChange | Should -BeGreaterOrEqual 0
        $powercfg[($lastChange + 1)..($powercfg.Count - 1)] | Should -Contain 'powercfg /setactive SCHEME_CURRENT'
    }

    It 'are put back per scheme as apply found them' {
        (Get-Run 'rt:usb' 1).Exit | Should -Be 0
        $native = Get-Native 'rt:usb'
        $native.values["$OemPlan/$Usb"] | Should -Be @(0, 1)
        $native.values["$Balanced/$Usb"] | Should -Be @(1, 1)
    }

    It '<Tweak> fails where a plan refuses the change, and its undo keeps the record it could not give back' -ForEach @(
        @{ Tweak = 'disable_cpu_core_parking' }, @{ Tweak = 'disable_wifi_power_saving' }
    ) {
        $id = "power-refused:$Tweak"
        (Get-Run $id 0).Exit | Should -Be 1
        (Get-Run $id 0).Err | Should -Match $OemPlan
        (Get-Run $id 1).Exit | Should -Be 1
        (Get-Registry $id).Keys | Should -Contain "HKLM:\SOFTWARE\Korvane\ScriptState\$Tweak"
    }

    It '<Tweak> gives a plan made after the first apply its values back too' -ForEach @(
        @{ Tweak = 'disable_cpu_core_parking' }, @{ Tweak = 'disable_wifi_power_saving' }
    ) {
        $id = "plan-since:$Tweak"
        foreach ($n in 0..3) { (Get-Run $id $n).Exit | Should -Be 0 -Because "run $n" }
        $native = Get-Native $id
        @($native.schemes).Count | Should -Be 5
        $setting = $PowerSettings[$Tweak]
        $changed = foreach ($scheme in $native.schemes) {
            $value = $native.values["$($scheme.guid)/$($setting.setting)"]
            if ($value -and ($value -join ',') -ne ($setting.default -join ',')) { "$($scheme.name) $($scheme.guid): $($value -join ',')" }
        }
        $changed | Should -BeNullOrEmpty
    }

    It 'fall back to the described value when apply recorded nothing' {
        (Get-Run 'undo-without-record:usb').Exit | Should -Be 0
        Get-CallTexts 'undo-without-record:usb' | Should -Contain "powercfg /setdcvalueindex $OemPlan $($Usb -replace '/', ' ') 1"
    }
}

Describe 'undo on a machine whose adapter is down now' {
    It 'gives DNS back to exactly the adapters apply changed, keeping their IPv6 servers' {
        (Get-Run 'rt:dns' 1).Exit | Should -Be 0
        # Apply changed only the connected Wi-Fi; the disconnected Ethernet is not touched either way.
        @(Get-CallTexts 'rt:dns' 1 | Where-Object { $_ -like 'Set-DnsClientServerAddress*' }) | Should -Be @('Set-DnsClientServerAddress InterfaceIndex=7 ServerAddresses=192.168.1.2,192.168.1.3')
        $registry = Get-Registry 'rt:dns'
        $registry["$Interfaces\$WiFi"].NameServer | Should -Be '192.168.1.2,192.168.1.3'
        $registry["$Interfaces6\$WiFi"].NameServer | Should -Be 'fd00::53'
    }

    It 'turns Energy Efficient Ethernet on again only where apply turned it off' {
        (Get-Run 'rt:eee' 1).Exit | Should -Be 0
        @(Get-CallTexts 'rt:eee' 1 | Where-Object { $_ -like 'Set-NetAdapterAdvancedProperty*' }) | Should -BeNullOrEmpty
    }

    It 'removes only the Nagle values apply wrote, keeping those another interface had' {
        (Get-Run 'rt:nagle' 1).Exit | Should -Be 0
        $registry = Get-Registry 'rt:nagle'
        $registry["$Interfaces\$WiFi"].Keys | Should -Not -Contain 'TcpAckFrequency'
        $registry["$Interfaces\$WiFi"].Keys | Should -Not -Contain 'TCPNoDelay'
        $registry["$Interfaces\$Tunnel"].TcpAckFrequency | Should -Be 1
        $registry["$Interfaces\$Tunnel"].TCPNoDelay | Should -Be 1
    }
}

Describe 'message-signalled interrupts' {
    It 'keep the value the driver had and lose only the one apply created' {
        (Get-Run 'rt:msi' 1).Exit | Should -Be 0
        $registry = Get-Registry 'rt:msi'
        $registry["HKLM:\SYSTEM\CurrentControlSet\Enum\$GpuWithDriverMsi$MsiKey"].MSISupported | Should -Be 1
        $registry["HKLM:\SYSTEM\CurrentControlSet\Enum\$GpuWithoutMsi$MsiKey"].Keys | Should -Not -Contain 'MSISupported'
    }
}

Describe 'failures are reported as failures' {
    It 'audio enhancements that cannot be written fail the apply' {
        $run = Get-Run 'audio-denied'
        $run.Exit | Should -Be 1
        $run.Err | Should -Match '\{aaaa\}'
    }

    It 'diagnostic logs are enabled without a confirmation prompt' {
        $wevtutil = @(Get-CallTexts 'diagnostic_logging.undo.ps1|ordinary' | Where-Object { $_ -like 'wevtutil set-log*' })
        $wevtutil.Count | Should -Be 3
        $wevtutil | ForEach-Object { $_ | Should -Match '/e:true /q:true' }
    }

    It 'a diagnostic log that cannot be enabled fails the undo; one this Windows lacks does not' {
        (Get-Run 'logs-failing').Exit | Should -Be 1
        (Get-Run 'logs-failing').Err | Should -Match 'SleepStudy'
        (Get-Run 'logs-missing').Exit | Should -Be 0
    }
}

Describe 'Explorer restarts' {
    It 'are declared by every entry whose script restarts Explorer, so a batch restarts it once' {
        $entries = Get-Content -Raw (Join-Path $RepoRoot 'catalogue/system/entries.json') | ConvertFrom-Json -AsHashtable
        $entries.disable_copilot.needs_explorer_restart | Should -BeTrue
    }

    It '<Script> leaves the restart to the core, as its entry declares, and exits 0 with Explorer not running' -ForEach @(
        @{ Script = 'disable_copilot.apply.ps1' }, @{ Script = 'win11_context_menu.apply.ps1' }, @{ Script = 'widget.undo.ps1' }
    ) {
        $run = Get-Run "$Script|explorer_restart_fails"
        $run.Exit | Should -Be 0
        $run.Out | Should -Match 'Explorer is restarted by Korvane after this script'
        Get-CallTexts "$Script|explorer_restart_fails" | Where-Object { $_ -match '^(Stop|Start)-Process .*explorer' } | Should -BeNullOrEmpty
    }
}

Describe 'temporary-file cleaning' {
    It '<Name> empties the signed-in user''s and Windows'' folders but deletes a link, never what it points to' -ForEach @(
        @{ Name = 'delete_temp_files'; Id = 'temp:catalogue' }, @{ Name = 'the core clear_temp_files script'; Id = 'temp:core' }
    ) {
        $dir = $CaseDirs[$Id]
        (Get-Run $Id).Exit | Should -Be 0
        Test-Path -LiteralPath (Join-Path $dir 'outside/precious.txt') | Should -BeTrue
        Test-Path -LiteralPath (Join-Path $dir 'outside/inner/deep.txt') | Should -BeTrue
        Test-Path -LiteralPath (Join-Path $dir 'outside-file.txt') | Should -BeTrue
        @(Get-ChildItem -LiteralPath (Join-Path $dir 'C/Users/alice/AppData/Local/Temp') -Force) | Should -BeNullOrEmpty
        @(Get-ChildItem -LiteralPath (Join-Path $dir 'Windows/Temp') -Force) | Should -BeNullOrEmpty
        # The elevating account's own folder is not the user's.
        Test-Path -LiteralPath (Join-Path $dir 'Temp/admin.txt') | Should -BeTrue
        @(Get-ForbiddenCalls (Get-Run $Id)) | Should -BeNullOrEmpty
    }
}

Describe 'previous state of changes outside the registry records' {
    It 'services are only ever lowered, and get back the start type and delayed start apply found' {
        (Get-Run 'rt:services' 1).Exit | Should -Be 0
        # Spooler starts on demand here: Manual already, so apply leaves it.
        Get-CallTexts 'rt:services' 0 | Where-Object { $_ -like 'Set-Service Name=Spooler*' } | Should -BeNullOrEmpty
        $registry = Get-Registry 'rt:services'
        $registry['HKLM:\SYSTEM\CurrentControlSet\Services\DiagTrack'].Start | Should -Be 2
        $registry['HKLM:\SYSTEM\CurrentControlSet\Services\WSearch'].DelayedAutostart | Should -Be 1
        $registry['HKLM:\SYSTEM\CurrentControlSet\Services\BITS'].Keys | Should -Not -Contain 'DelayedAutostart'
    }

    It 'services Windows refuses to change fail the apply, and the others are still given back' {
        (Get-Run 'services-refused' 0).Exit | Should -Be 1
        (Get-Run 'services-refused' 0).Err | Should -Match 'CDPSvc'
        (Get-Run 'services-refused' 1).Exit | Should -Be 0
        $registry = Get-Registry 'services-refused'
        foreach ($name in 'DiagTrack', 'CDPSvc', 'UsoSvc', 'SysMain') { $registry["HKLM:\SYSTEM\CurrentControlSet\Services\$name"].Start | Should -Be 2 -Because $name }
    }

    It 'services get the start types Windows ships with back when apply recorded nothing' {
        (Get-Run 'undo-without-record:services' 2).Exit | Should -Be 0
        $registry = Get-Registry 'undo-without-record:services'
        $wrong = foreach ($name in $ShippedServices.Keys) {
            $values = $registry["HKLM:\SYSTEM\CurrentControlSet\Services\$name"]
            $delayed = if ($values.Contains('DelayedAutostart')) { [int]$values.DelayedAutostart } else { 0 }
            if ("$($values.Start),$delayed" -ne ($ShippedServices[$name] -join ',')) { "${name}: $($values.Start),$delayed, shipped $($ShippedServices[$name] -join ',')" }
        }
        $wrong | Should -BeNullOrEmpty
    }

    It 'the hypervisor launch type goes back to what it was: <Before>' -ForEach @(
        @{ Before = 'none'; Id = 'rt:hypervisor-none'; Call = 'bcdedit /deletevalue hypervisorlaunchtype' },
        @{ Before = 'Off'; Id = 'rt:hypervisor-off'; Call = 'bcdedit /set hypervisorlaunchtype off' },
        @{ Before = 'nothing recorded'; Id = 'undo-without-record:hypervisor'; Call = 'bcdedit /set hypervisorlaunchtype auto' }
    ) {
        $run = Get-Run $Id ($Results[$Id].Count - 1)
        $run.Exit | Should -Be 0
        Get-CallTexts $Id ($Results[$Id].Count - 1) | Where-Object { $_ -like 'bcdedit /set*' -or $_ -like 'bcdedit /delete*' } | Should -Be @($Call)
    }

    It 'the visual-effects mask goes back to the bytes apply found' {
        (Get-Run 'rt:display' 1).Exit | Should -Be 0
        (Get-Registry 'rt:display')['HKCU:\Control Panel\Desktop'].UserPreferencesMask | Should -Be @(158, 30, 7, 128, 18, 0, 0, 0)
    }

    It 'the visual-effects mask of each of two accounts goes back to its own' {
        foreach ($n in 0..5) { (Get-Run 'display-two-accounts' $n).Exit | Should -Be 0 -Because "run $n" }
        (Get-Registry 'display-two-accounts')['HKCU:\Control Panel\Desktop'].UserPreferencesMask | Should -Be @(158, 30, 7, 128, 18, 0, 0, 0)
        $bob = [IO.File]::ReadAllText((Join-Path $CaseDirs['display-two-accounts'] 'hives/bob/Control Panel/Desktop/.values.json')) | ConvertFrom-Json -AsHashtable
        $bob.UserPreferencesMask.value | Should -Be $BobMask
    }

    It 'the firewall record''s key keeps what else it holds when apply records again' {
        (Get-Run 'hardening-key-kept').Exit | Should -Be 0
        $record = (Get-Registry 'hardening-key-kept')['HKLM:\SOFTWARE\Korvane\ScriptState\security_hardening']
        $record.Since | Should -Be '2026-01-05'
        $record.DisabledRules | Should -Be @('RemoteAssistance-PnrpSvc-In', 'RemoteAssistance-In-TCP', 'RemoteAssistance-Out-TCP')
    }

    It 'Windows Error Reporting gets back its start type' {
        Get-CallTexts 'rt:wer' 1 | Should -Contain 'Set-Service Name=WerSvc StartupType=Automatic'
    }

    It 'is kept in one place of Korvane''s own, removed by undo' {
        foreach ($id in 'rt:usb', 'rt:services', 'rt:msi', 'rt:dns', 'rt:display', 'rt:plan', 'rt:firewall') {
            (Get-Registry $id).Keys | Where-Object { $_ -like 'HK*:\SOFTWARE\Korvane\ScriptState\*' } | Should -BeNullOrEmpty -Because $id
        }
        (Get-Registry 'disable_usb_suspend.apply.ps1|ordinary').Keys | Should -Contain 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_usb_suspend'
    }
}

Describe 'the hypervisor warning' {
    It 'tells the user that Hyper-V, WSL 2 and Windows Sandbox stop working' {
        $entries = Get-Content -Raw (Join-Path $RepoRoot 'catalogue/system/entries.json') | ConvertFrom-Json -AsHashtable
        $warning = $entries.disable_vbs_memory_integrity.warning_text
        foreach ($word in 'hypervisor', 'Hyper-V', 'WSL 2', 'Windows Sandbox') { $warning | Should -Match ([regex]::Escape($word)) }
    }
}
