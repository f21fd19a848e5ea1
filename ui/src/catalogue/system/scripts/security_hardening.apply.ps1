$ErrorActionPreference = 'Stop'
netsh.exe advfirewall firewall set rule group="Remote Assistance" new enable=No
if ($LASTEXITCODE -ne 0) { [Console]::Error.WriteLine('netsh could not disable the Remote Assistance firewall rules'); exit 1 }
