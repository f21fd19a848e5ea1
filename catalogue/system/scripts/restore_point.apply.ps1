$ErrorActionPreference = 'Stop'
# A machine that has never had a restore point usually has System Restore switched off. An
# unreadable list counts as none: switching it on again is harmless.
$existing = @(Get-ComputerRestorePoint -ErrorAction SilentlyContinue)
if ($existing.Count -eq 0) {
    Enable-ComputerRestore -Drive "$Env:SystemDrive\"
}
Checkpoint-Computer -Description 'Korvane System Restore Point' -RestorePointType MODIFY_SETTINGS
Write-Host 'System Restore Point Created Successfully' -ForegroundColor Green
