# Runs tweak scripts as the core runs them: a child PowerShell started with
#   -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command <text>
# where the text is the script, after one line that dot-sources the simulated Windows
# (host/Host.ps1). Each run gets a case folder of its own (see Host.ps1); the runs of one case
# (an apply, then its undo) go one after the other, and cases run side by side.

$script:RepoRoot = (Resolve-Path (Join-Path $PSScriptRoot '../..')).Path
$script:HostScript = Join-Path $PSScriptRoot 'host/Host.ps1'
# The PowerShell the bootstrap installs into the build folder, unless told another.
$script:Pwsh = if ($Env:KORVANE_PWSH) { $Env:KORVANE_PWSH } else { Join-Path $RepoRoot 'build/tools/pwsh/pwsh' }
$script:CaseRoot = Join-Path $RepoRoot 'build/pester/cases'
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

# The catalogue's scripts: file name to text, as the catalogue assembles them (less the final
# line break).
function Get-KorvaneScripts {
    $scripts = [ordered]@{}
    foreach ($group in 'system', 'preferences') {
        foreach ($file in Get-ChildItem -Path (Join-Path $RepoRoot "ui/src/catalogue/$group/scripts") -Filter '*.ps1' | Sort-Object Name) {
            $scripts[$file.Name] = [IO.File]::ReadAllText($file.FullName).TrimEnd("`n")
        }
    }
    $scripts
}

# The core's temp-cleaning script: the build compiles in the catalogue's delete_temp_files.apply.ps1
# less its final newline (services/CMakeLists.txt), as the catalogue's assembly reads it.
function Get-KorvaneCoreClearTempScript {
    [IO.File]::ReadAllText((Join-Path $RepoRoot 'ui/src/catalogue/system/scripts/delete_temp_files.apply.ps1')).TrimEnd("`n")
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
    foreach ($folder in 'Temp', 'Windows/Temp', 'Local') { New-Item -ItemType Directory -Path (Join-Path $dir $folder) -Force | Out-Null }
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
        foreach ($text in $case.Scripts) {
            $before = @([IO.File]::ReadAllLines($log)).Count
            $info = [Diagnostics.ProcessStartInfo]::new($using:pwsh)
            foreach ($arg in '-NoProfile', '-NonInteractive', '-ExecutionPolicy', 'Bypass', '-Command') { $info.ArgumentList.Add($arg) }
            $info.ArgumentList.Add(". '$($using:hostScript)'`n" + $text)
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
            $process = [Diagnostics.Process]::Start($info)
            $process.StandardInput.Close()
            $outTask = $process.StandardOutput.ReadToEndAsync()
            $errTask = $process.StandardError.ReadToEndAsync()
            if (-not $process.WaitForExit(60000)) { $process.Kill($true) }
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
