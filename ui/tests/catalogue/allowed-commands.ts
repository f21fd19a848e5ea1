// The commands that the catalogue's scripts may invoke: Windows PowerShell 5.1 cmdlets and the
// functions of its in-box modules, and the Windows programs. Adding a name here is a reviewed
// change: check that it exists in Windows PowerShell 5.1 on Windows 10 and 11, spelt as here.
// Aliases (%, ?, sleep, gci, ...) are deliberately absent: scripts spell commands out.

export const ALLOWED_CMDLETS = [
  // Microsoft.PowerShell.Core / Utility
  'ForEach-Object', 'Where-Object', 'Select-Object', 'Sort-Object', 'Measure-Object',
  'New-Object', 'Out-Null', 'Out-String', 'Start-Sleep', 'ConvertTo-Json', 'ConvertFrom-Json', 'Get-Culture',
  'Write-Host', 'Write-Output', 'Write-Warning', 'Write-Error',
  // Microsoft.PowerShell.Management: items, registry, processes, services, restore points
  'Get-Item', 'Get-ChildItem', 'New-Item', 'Remove-Item', 'Test-Path', 'Join-Path',
  'Get-ItemProperty', 'Set-ItemProperty', 'New-ItemProperty', 'Remove-ItemProperty',
  'Get-Process', 'Start-Process', 'Stop-Process',
  'Get-Service', 'Set-Service', 'Stop-Service', 'Start-Service', 'Restart-Service',
  'Enable-ComputerRestore', 'Checkpoint-Computer', 'Get-ComputerRestorePoint',
  // CimCmdlets
  'Get-CimInstance', 'Invoke-CimMethod',
  // Appx
  'Get-AppxPackage', 'Add-AppxPackage', 'Remove-AppxPackage',
  // ScheduledTasks
  'Get-ScheduledTask', 'Enable-ScheduledTask', 'Disable-ScheduledTask',
  // NetAdapter, DnsClient
  'Get-NetAdapter', 'Get-NetAdapterAdvancedProperty', 'Set-NetAdapterAdvancedProperty', 'Set-DnsClientServerAddress',
  // NetSecurity (firewall rules, selected by group resource id or rule name)
  'Get-NetFirewallRule', 'Enable-NetFirewallRule', 'Disable-NetFirewallRule',
  // PnpDevice
  'Get-PnpDevice',
  // Defender
  'Set-MpPreference',
  // International
  'New-WinUserLanguageList', 'Get-WinUserLanguageList', 'Set-WinUserLanguageList', 'Set-Culture',
  'Get-WinHomeLocation', 'Set-WinHomeLocation',
];

/** Programs of Windows; a script may name them with or without ".exe". */
export const ALLOWED_PROGRAMS = [
  'bcdedit', 'fsutil', 'netsh', 'powercfg', 'reg', 'rundll32', 'schtasks', 'taskkill', 'wevtutil',
];

const cmdlets = new Set(ALLOWED_CMDLETS.map((name) => name.toLowerCase()));
const programs = new Set(ALLOWED_PROGRAMS);

/** PowerShell resolves command names without regard to case. */
export function isAllowedCommand(name: string): boolean {
  const lower = name.toLowerCase();
  if (lower.endsWith('.exe')) return programs.has(lower.slice(0, -4));
  return cmdlets.has(lower) || programs.has(lower);
}
