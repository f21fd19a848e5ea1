$ErrorActionPreference = 'Stop'
bcdedit.exe /set hypervisorlaunchtype off
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('bcdedit could not turn the hypervisor launch off'); exit 1 }
