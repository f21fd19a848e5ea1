// No OS code: the fixed PowerShell scripts of the restore-point commands. The simulated host's
// PowerShell stand-in recognises them by this exact text, so both sides include this header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::services::restore_points {

// Allows a restore point at once (Windows otherwise refuses a second one within 24 hours),
// switches System Restore on for the system drive and makes the point.
inline constexpr std::string_view kCreateScript = R"ps(
        Set-ItemProperty -Path 'HKLM:\SOFTWARE\Microsoft\Windows NT\CurrentVersion\SystemRestore' -Name SystemRestorePointCreationFrequency -Value 0 -Type DWord -Force
        Enable-ComputerRestore -Drive $Env:SystemDrive -ErrorAction SilentlyContinue
        Checkpoint-Computer -Description 'Korvane System Restore Point' -RestorePointType MODIFY_SETTINGS
)ps";

// Prints the points as one JSON array of {"seq":N,"desc":"...","time":"..."} (the wire format
// the listing parser reads). Only backslashes and double quotes of a description are escaped.
inline constexpr std::string_view kListScript = R"ps(
$rps = @(Get-ComputerRestorePoint)
if ($rps.Count -eq 0) { Write-Output '[]'; exit }
$items = $rps | ForEach-Object {
    $seq  = $_.SequenceNumber
    $desc = $_.Description -replace '\\', '\\' -replace '"', '\"'
    $time = $_.CreationTime
    "{`"seq`":$seq,`"desc`":`"$desc`",`"time`":`"$time`"}"
}
Write-Output ("[" + ($items -join ",") + "]")
)ps";

// The restore script is these three pieces with the sequence number written in decimal between
// them. Restoring restarts the computer, so on success the script normally never ends.
inline constexpr std::string_view kRestoreScriptHead =
    R"ps($rp = Get-WmiObject -Namespace "root\default" -Class "SystemRestore" | Where-Object { $_.SequenceNumber -eq )ps";
inline constexpr std::string_view kRestoreScriptMiddle = R"ps( }
if (-not $rp) { throw "Restore point )ps";
inline constexpr std::string_view kRestoreScriptTail = R"ps( not found" }
$rp.Restore()
Restart-Computer -Force)ps";

inline std::string restore_script(std::uint32_t sequence_number) {
    const std::string number = std::to_string(sequence_number);
    return std::string(kRestoreScriptHead) + number + std::string(kRestoreScriptMiddle) + number +
           std::string(kRestoreScriptTail);
}

}  // namespace korvane::services::restore_points
