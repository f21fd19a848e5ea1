# Runs tweak scripts as the core runs them: a child PowerShell started with
#   -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command <text>
# where the text is the core's prologue and the script, with an Explorer restart the entry
# declares replaced by the core's stand-in (both read from the core's sources, so they cannot
# drift), after one line that dot-sources the simulated Windows (host/Host.ps1) and, where the
# core does something first (the definition's values before apply, the journal's before undo),
# one line that does it. Each run gets a case folder of its own (see Host.ps1); the runs of one case
# (an apply, then its undo) go one after the other, and cases run side by side.

$script:RepoRoot = (Resolve-Path (Join-Path $PSScriptRoot '../..')).Path
$script:HostScript = Join-Path $PSScriptRoot 'host/Host.ps1'
# The PowerShell the bootstrap installs into the build folder, unless told another.
$script:Pwsh = if ($Env:KORVANE_PWSH) { $Env:KORVANE_PWSH } else { Join-Path $RepoRoot 'build/tools/pwsh/pwsh' }
# Emptied at the start of a run: two runs at once need a folder each.
$script:CaseRoot = if ($Env:KORVANE_PESTER_CASES) { $Env:KORVANE_PESTER_CASES } else { Join-Path $RepoRoot 'build/pester/cases' }
# The catalogue whose scripts run: the tree's, unless a developer points at another copy (an older
# commit's, to see a case fail before a fix).
$script:CatalogueRoot = if ($Env:KORVANE_PESTER_CATALOGUE) { $Env:KORVANE_PESTER_CATALOGUE } else { Join-Path $RepoRoot 'catalogue' }
$script:StubBin = Join-Path $RepoRoot 'build/pester/bin'

# The stub programs on PATH, with and without ".exe", all the one stub.
function Initialize-KorvaneStubs {
    New-Item -ItemType Directory -Path $StubBin -Force | Out-Null
    $stub = Join-Path $PSScriptRoot 'host/winstub.py'
    foreach ($name in 'powercfg', 'netsh', 'bcdedit', 'wevtutil', 'fsutil', 'schtasks', 'rundll32', 'reg') {
        foreach ($file in $name, "$name.exe") {
            $link = Join-Path $StubBin $file
            if (-not (Test-Path -LiteralPath $link)) { New-Item -ItemType SymbolicLink -Path $link -Target $stub | Out-Null }
        }
    }
    if (Test-Path $CaseRoot) { Remove-Item -LiteralPath $CaseRoot -Recurse -Force }
    New-Item -ItemType Directory -Path $CaseRoot -Force | Out-Null
}

# A C++ string constant of the core's, its adjacent literals joined and unescaped.
function Get-KorvaneCoreConstant([string] $File, [string] $Name) {
    $text = [IO.File]::ReadAllText((Join-Path $RepoRoot $File))
    if ($text -notmatch "$Name\s*=\s*((?:\s*`"(?:[^`"\\]|\\.)*`")+)\s*;") { throw "$Name not found in $File" }
    $joined = -join ([regex]::Matches($Matches[1], '"((?:[^"\\]|\\.)*)"') | ForEach-Object { $_.Groups[1].Value })
    [regex]::Replace($joined, '\\(.)', { param($m) switch ($m.Groups[1].Value) { 'n' { "`n" } default { $m.Groups[1].Value } } })
}
$script:Prologue = Get-KorvaneCoreConstant 'core/powershell/powershell_command.h' 'kScriptPrologue'
$script:LongRestart = Get-KorvaneCoreConstant 'tweaks/tweak_procedures.h' 'kLongExplorerRestart'
$script:ShortRestart = Get-KorvaneCoreConstant 'tweaks/tweak_procedures.h' 'kShortExplorerRestart'
$script:RestartByCore = Get-KorvaneCoreConstant 'tweaks/tweak_procedures.h' 'kExplorerRestartByCore'

# The catalogue's entries by id, both groups.
function Get-KorvaneEntries {
    $entries = @{}
    foreach ($group in 'system', 'preferences') {
        $read = Get-Content -Raw (Join-Path $CatalogueRoot "$group/entries.json") | ConvertFrom-Json -AsHashtable
        foreach ($id in $read.Keys) { $entries[$id] = $read[$id] }
    }
    $entries
}

# The text the core gives PowerShell for a script (outside a batch, which defers the restart).
function Format-KorvaneScript([string] $Text, [bool] $NeedsExplorerRestart) {
    if ($NeedsExplorerRestart) { $Text = $Text.Replace($LongRestart, $RestartByCore).Replace($ShortRestart, $RestartByCore) }
    # A user or machine variable is a registry value on Windows and nothing at all on Linux: such
    # calls go to the stand-in of Host.ps1, which writes the case's registry as Windows would.
    $Text = $Text.Replace('[Environment]::SetEnvironmentVariable(', '[KorvaneEnvironment]::SetEnvironmentVariable(')
    $Prologue + $Text
}

# The catalogue's scripts: file name to text, as the catalogue assembles them (less the final
# line break), prepared as the core runs them.
function Get-KorvaneScripts {
    $entries = Get-KorvaneEntries
    $scripts = [ordered]@{}
    foreach ($group in 'system', 'preferences') {
        foreach ($file in Get-ChildItem -Path (Join-Path $CatalogueRoot "$group/scripts") -Filter '*.ps1' | Sort-Object Name) {
            $id = ($file.Name -split '\.')[0]
            $scripts[$file.Name] = Format-KorvaneScript ([IO.File]::ReadAllText($file.FullName).TrimEnd("`n")) ([bool]$entries[$id].needs_explorer_restart)
        }
    }
    $scripts
}

# The core's temp-cleaning script: the build compiles in the catalogue's delete_temp_files.apply.ps1
# less its final newline (services/CMakeLists.txt), as the catalogue's assembly reads it.
function Get-KorvaneCoreClearTempScript {
    Format-KorvaneScript ([IO.File]::ReadAllText((Join-Path $CatalogueRoot 'system/scripts/delete_temp_files.apply.ps1')).TrimEnd("`n")) $false
}

# A case folder for a machine (Machines.ps1): situation.json and the registry as folders.
function New-KorvaneCase([string] $Id, $Machine) {
    $dir = Join-Path $CaseRoot $Id
    New-Item -ItemType Directory -Path $dir -Force | Out-Null
    foreach ($key in $Machine.registry.Keys) {
        $drive, $rest = $key -split ':\\', 2
        $folder = Join-Path $dir ("reg/$drive/" + ($rest -replace '\\', '/'))
        New-Item -ItemType Directory -Path $folder -Force | Out-Null
        $values = [ordered]@{}
        foreach ($name in $Machine.registry[$key].Keys) {
            $values[$name] = [ordered]@{ value = $Machine.registry[$key][$name][0]; type = $Machine.registry[$key][$name][1] }
        }
        [IO.File]::WriteAllText((Join-Path $folder '.values.json'), ($values | ConvertTo-Json -Depth 6))
    }
    $situation = [ordered]@{}
    foreach ($key in $Machine.Keys) { if ($key -notin 'registry', 'files') { $situation[$key] = $Machine[$key] } }
    [IO.File]::WriteAllText((Join-Path $dir 'situation.json'), ($situation | ConvertTo-Json -Depth 8))
    foreach ($file in $Machine.files) {
        $path = Join-Path $dir $file
        New-Item -ItemType Directory -Path (Split-Path $path) -Force | Out-Null
        Set-Content -LiteralPath $path -Value '<Package/>'
    }
    $power = $Machine.power
    $native = [ordered]@{ schemes = @($power.schemes); hidden = @($power.hidden); active = $power.active
        values = $(if ($power.scheme_values) { $power.scheme_values } else { @{} }); default_values = $power.values
        hypervisorlaunchtype = $Machine.hypervisorlaunchtype; hibernation = $Machine.hibernation; disabled_logs = @($Machine.disabled_logs) }
    [IO.File]::WriteAllText((Join-Path $dir 'native.json'), ($native | ConvertTo-Json -Depth 8))
    foreach ($folder in 'Temp', 'Windows/Temp', 'Local', 'C/Users/alice/AppData/Local/Temp') { New-Item -ItemType Directory -Path (Join-Path $dir $folder) -Force | Out-Null }
    New-Item -ItemType File -Path (Join-Path $dir 'calls.jsonl') -Force | Out-Null
    $dir
}

# Runs every case: @{ Id; Dir; Scripts = @(texts) } each. Returns Id to a list of runs, each
# @{ Exit; Out; Err; Calls (list of @{cmd; args}) } for the calls of that run alone.
function Invoke-KorvaneCases($Cases) {
    $hostScript = $HostScript; $pwsh = $Pwsh; $stubBin = $StubBin
    $results = [Collections.Concurrent.ConcurrentDictionary[string, object]]::new()
    $throttle = [Math]::Max(2, [Environment]::ProcessorCount * 2)
    $Cases | ForEach-Object -ThrottleLimit $throttle -Parallel {
        $case = $_
        $runs = [Collections.Generic.List[object]]::new()
        $log = Join-Path $case.Dir 'calls.jsonl'
        foreach ($step in $case.Scripts) {
            # A step is a script's text, or @{ Core = <what the core does first, as JSON>; Text }.
            $text = $step; $core = ''
            if ($step -is [Collections.IDictionary]) {
                $text = $step.Text
                if ($step.Core) { $core = "Invoke-KorvaneCoreStep '$($step.Core -replace "'", "''")'`n" }
            }
            $before = @([IO.File]::ReadAllLines($log)).Count
            $info = [Diagnostics.ProcessStartInfo]::new($using:pwsh)
            foreach ($arg in '-NoProfile', '-NonInteractive', '-ExecutionPolicy', 'Bypass', '-Command') { $info.ArgumentList.Add($arg) }
            $info.ArgumentList.Add(". '$($using:hostScript)'`n" + $core + $text)
            $info.RedirectStandardOutput = $true
            $info.RedirectStandardError = $true
            $info.RedirectStandardInput = $true
            $info.UseShellExecute = $false
            $info.Environment['KORVANE_CASE'] = $case.Dir
            $info.Environment['PATH'] = $using:stubBin + ':' + $info.Environment['PATH']
            # Windows reads environment names without regard to case; Linux does not, and the
            # scripts spell this one both ways.
            $info.Environment['TEMP'] = Join-Path $case.Dir 'Temp'
            $info.Environment['Temp'] = Join-Path $case.Dir 'Temp'
            $info.Environment['SystemRoot'] = Join-Path $case.Dir 'Windows'
            $info.Environment['SystemDrive'] = 'C:'
            $info.Environment['LOCALAPPDATA'] = Join-Path $case.Dir 'Local'
            $info.Environment['ProgramFiles'] = 'C:\Program Files'
            $process = [Diagnostics.Process]::Start($info)
            $process.StandardInput.Close()
            $outTask = $process.StandardOutput.ReadToEndAsync()
            $errTask = $process.StandardError.ReadToEndAsync()
            # The core waits 180 s for a script by default.
            if (-not $process.WaitForExit(180000)) { $process.Kill($true) }
            $process.WaitForExit()
            $calls = @([IO.File]::ReadAllLines($log) | Select-Object -Skip $before | ForEach-Object { $_ | ConvertFrom-Json -AsHashtable })
            $runs.Add(@{ Exit = $process.ExitCode; Out = $outTask.Result; Err = $errTask.Result; Calls = $calls })
        }
        ($using:results)[$case.Id] = $runs
    }
    $results
}

# The registry of a case after its runs: "HKLM:\KEY" to name to value.
function Get-KorvaneRegistry([string] $Dir) {
    $out = @{}
    $root = Join-Path $Dir 'reg'
    foreach ($file in Get-ChildItem -LiteralPath $root -Recurse -Force -Filter '.values.json') {
        $relative = [IO.Path]::GetRelativePath($root, $file.DirectoryName) -split '/'
        $key = $relative[0] + ':\' + ($relative[1..($relative.Count - 1)] -join '\')
        $values = @{}
        $read = [IO.File]::ReadAllText($file.FullName) | ConvertFrom-Json -AsHashtable
        foreach ($name in $read.Keys) { $values[$name] = $read[$name].value }
        $out[$key] = $values
    }
    foreach ($folder in Get-ChildItem -LiteralPath $root -Recurse -Directory) {
        $relative = @([IO.Path]::GetRelativePath($root, $folder.FullName) -split '/')
        if ($relative.Count -lt 2) { continue }
        $key = $relative[0] + ':\' + ($relative[1..($relative.Count - 1)] -join '\')
        if (-not $out.ContainsKey($key)) { $out[$key] = @{} }
    }
    $out
}

function Get-KorvaneNative([string] $Dir) {
    $file = Join-Path $Dir 'native.json'
    if (-not (Test-Path -LiteralPath $file)) { return $null }
    Get-Content -LiteralPath $file -Raw | ConvertFrom-Json -AsHashtable
}

# A call's text, for matching: "powercfg /setactive SCHEME_CURRENT", "Set-Service Name=WerSvc ...".
function Format-KorvaneCall($Call) {
    if ($Call.args -is [Collections.IDictionary]) {
        $parts = foreach ($key in ($Call.args.Keys | Sort-Object)) { "$key=$(@($Call.args[$key]) -join ',')" }
        return "$($Call.cmd) $($parts -join ' ')"
    }
    "$($Call.cmd) $(@($Call.args) -join ' ')"
}

# The whole machine as one flat table, "what" to its value as text: every registry key (whether it
# exists) and value with its type, every service's start type and delayed start (they are registry
# values), every task's state, every adapter's advanced properties and bindings (its DNS servers are
# registry values), every firewall rule, Appx package, language, the home location, culture,
# Defender's consent, the power schemes with their values and the active one, hibernation, the
# boot entry and the diagnostic logs. What a case cannot put back (processes, a service's running
# state, device and adapter status, which the world changes) is not in it.
function Get-KorvaneSnapshot([string] $Dir) {
    $out = [Collections.Generic.SortedDictionary[string, string]]::new([StringComparer]::Ordinal)
    $root = Join-Path $Dir 'reg'
    foreach ($folder in @(Get-Item -LiteralPath $root) + @(Get-ChildItem -LiteralPath $root -Recurse -Directory)) {
        $relative = @([IO.Path]::GetRelativePath($root, $folder.FullName) -split '/')
        if ($relative.Count -lt 2) { continue }
        $key = ($relative[0] + ':\' + ($relative[1..($relative.Count - 1)] -join '\')).ToLowerInvariant()
        $out["key $key"] = 'exists'
        $file = Join-Path $folder.FullName '.values.json'
        if (-not (Test-Path -LiteralPath $file)) { continue }
        $values = [IO.File]::ReadAllText($file) | ConvertFrom-Json -AsHashtable
        foreach ($name in $values.Keys) { $out["value $key\$name"] = "$($values[$name].type) $($values[$name].value | ConvertTo-Json -Compress)" }
    }
    $state = [IO.File]::ReadAllText((Join-Path $Dir 'situation.json')) | ConvertFrom-Json -AsHashtable
    foreach ($task in $state.tasks.Keys) { $out["task $task"] = $state.tasks[$task] }
    foreach ($adapter in $state.adapters) {
        foreach ($k in @($adapter.properties.Keys)) { $out["adapter $($adapter.guid) $k"] = $adapter.properties[$k] }
        foreach ($k in @($adapter.bindings.Keys)) { $out["binding $($adapter.guid) $k"] = "$($adapter.bindings[$k])" }
    }
    foreach ($rule in $state.firewall) { $out["firewall $($rule.name)"] = $rule.enabled }
    foreach ($name in @($state.appx.Keys)) { $out["appx $name"] = (@($state.appx[$name]) | Sort-Object) -join ',' }
    $out['languages'] = (@($state.languages) | ForEach-Object { "$($_.tag)=$(@($_.tips) -join '+')" }) -join '; '
    $out['culture'] = $state.culture
    $out['home location'] = "$($state.home_geo)"
    $out['defender consent'] = "$($state.defender_consent)"
    $native = [IO.File]::ReadAllText((Join-Path $Dir 'native.json')) | ConvertFrom-Json -AsHashtable
    $out['power schemes'] = (@($native.schemes | ForEach-Object { "$($_.guid) $($_.name)" }) | Sort-Object) -join '; '
    $out['power active'] = $native.active
    # A scheme's value as the scheme has it: one equal to the default is the default.
    $guids = @(@($native.schemes) + @($native.hidden) | ForEach-Object { $_.guid })
    foreach ($k in @($native.values.Keys)) {
        $scheme, $setting = $k -split '/', 2
        $default = if ($native.default_values.Contains($setting)) { $native.default_values[$setting] } else { @(0, 0) }
        if ($guids -contains $scheme -and ($native.values[$k] -join ',') -ne ($default -join ',')) { $out["power value $k"] = $native.values[$k] -join ',' }
    }
    $out['hibernation'] = "$($native.hibernation)"
    $out['hypervisorlaunchtype'] = "$($native.hypervisorlaunchtype)"
    $out['disabled logs'] = (@($native.disabled_logs) | Sort-Object) -join ','
    $out
}

# What differs between two snapshots, one line each: "what: before -> after".
function Compare-KorvaneSnapshot($Before, $After) {
    foreach ($what in @(@($Before.Keys) + @($After.Keys) | Sort-Object -Unique)) {
        $b = if ($Before.ContainsKey($what)) { $Before[$what] } else { '(none)' }
        $a = if ($After.ContainsKey($what)) { $After[$what] } else { '(none)' }
        if ($a -cne $b) { "${what}: $b -> $a" }
    }
}
