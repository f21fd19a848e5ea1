$ErrorActionPreference = 'Stop'
bcdedit.exe /set hypervisorlaunchtype auto
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('bcdedit could not restore the hypervisor launch'); exit 1 }
