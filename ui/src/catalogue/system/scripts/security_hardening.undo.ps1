$ErrorActionPreference = 'Stop'
netsh.exe advfirewall firewall set rule group="Remote Assistance" new enable=Yes
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('netsh could not enable the Remote Assistance firewall rules'); exit 1 }
