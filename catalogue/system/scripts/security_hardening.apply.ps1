$ErrorActionPreference = 'Stop'
# The Remote Assistance rule group by its resource id, which every display language shares.
$group = '@FirewallAPI.dll,-33002'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\security_hardening'
$enabled = @(Get-NetFirewallRule -Group $group -ErrorAction SilentlyContinue | Where-Object { $_.Enabled -eq 'True' })
# The rules this apply turns off, by their language-neutral names, so that undo turns on only those.
$names = @($enabled | ForEach-Object { $_.Name })
$before = @((Get-ItemProperty -Path $state -Name DisabledRules -ErrorAction SilentlyContinue).DisabledRules)
$names = @(@($before + $names) | Where-Object { $_ } | Select-Object -Unique)
# Without -Force: Windows PowerShell 5.1 would delete an existing key and create it again.
if (-not (Test-Path -Path $state)) { New-Item -Path $state -Force | Out-Null }
Set-ItemProperty -Path $state -Name DisabledRules -Value ([string[]]$names) -Type MultiString
if ($enabled.Count -gt 0) {
    $enabled | Disable-NetFirewallRule
}
exit 0
