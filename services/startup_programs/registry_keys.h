// No OS code: where Windows keeps the programs it starts at sign-in, and their on/off switches.
#pragma once

#include <string_view>

namespace korvane::startup_programs {

// HKCU\Software\Microsoft\Windows\CurrentVersion\Run
//   <entry name> = REG_SZ | REG_EXPAND_SZ | REG_MULTI_SZ command line
inline constexpr std::string_view kUserRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run, the same shape for every user.
inline constexpr std::string_view kMachineRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run
//   <entry name> = REG_BINARY, byte 0 even = enabled, odd = disabled
inline constexpr std::string_view kUserApprovedRunKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run, the same shape
// for the machine-wide Run entries.
inline constexpr std::string_view kMachineApprovedRunKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\StartupFolder
//   <shortcut name without .lnk> = REG_BINARY, the same layout; it also switches the shortcuts
//   of the common Startup folder, for this user.
inline constexpr std::string_view kUserApprovedFolderKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";

}  // namespace korvane::startup_programs
