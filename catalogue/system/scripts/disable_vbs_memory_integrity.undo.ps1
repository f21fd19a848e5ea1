$ErrorActionPreference = 'Stop'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\disable_vbs_memory_integrity'
# The launch type recorded on apply; auto when none was recorded.
$previous = (Get-ItemProperty -Path $state -Name HypervisorLaunchType -ErrorAction SilentlyContinue).HypervisorLaunchType
if ($previous -eq 'none') {
    bcdedit.exe /deletevalue hypervisorlaunchtype
} elseif ($previous -match '^(?i:auto|off)$') {
    bcdedit.exe /set hypervisorlaunchtype $previous.ToLowerInvariant()
} else {
    bcdedit.exe /set hypervisorlaunchtype auto
}
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('bcdedit could not restore the hypervisor launch'); exit 1 }
if (Test-Path -Path $state) { Remove-Item -Path $state -Recurse -Force }
