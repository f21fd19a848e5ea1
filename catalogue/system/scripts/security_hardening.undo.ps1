$ErrorActionPreference = 'Stop'
$group = '@FirewallAPI.dll,-33002'
$state = 'HKLM:\SOFTWARE\Korvane\ScriptState\security_hardening'
$recorded = Get-ItemProperty -Path $state -Name DisabledRules -ErrorAction SilentlyContinue
if ($null -ne $recorded) {
    # Only the rules apply turned off; rules that are gone since are passed over.
    foreach ($name in @($recorded.DisabledRules | Where-Object { $_ })) {
        $rule = Get-NetFirewallRule -Name $name -ErrorAction SilentlyContinue
        if ($rule) { $rule | Enable-NetFirewallRule }
    }
    Remove-Item -Path $state -Recurse -Force
} else {
    # Nothing recorded (applied by an earlier version, which turned off the whole group).
    $rules = @(Get-NetFirewallRule -Group $group -ErrorAction SilentlyContinue)
    if ($rules.Count -gt 0) { $rules | Enable-NetFirewallRule }
}
exit 0
