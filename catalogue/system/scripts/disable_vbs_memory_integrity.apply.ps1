$ErrorActionPreference = 'Stop'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_vbs_memory_integrity'
# The boot entry's launch type before the first apply, for undo; "none" when it had none.
if (-not (Test-Path -Path $state)) {
    $entry = (bcdedit.exe /enum '{current}') | Out-String
    if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('bcdedit could not read the boot entry'); exit 1 }
    $previous = 'none'
    if ($entry -match '(?m)^hypervisorlaunchtype\s+(\S+)') { $previous = $Matches[1] }
    New-Item -Path $state -Force | Out-Null
    Set-ItemProperty -Path $state -Name HypervisorLaunchType -Value $previous -Type String
}
bcdedit.exe /set hypervisorlaunchtype off
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('bcdedit could not turn the hypervisor launch off'); exit 1 }
