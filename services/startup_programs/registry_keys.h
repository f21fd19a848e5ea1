// No OS code: where Windows keeps the programs it starts at sign-in, and their on/off switches.
#pragma once

#include <string_view>

namespace korvane::services::startup_programs {

// HKCU\Software\Microsoft\Windows\CurrentVersion\Run
//   <entry name> = REG_SZ | REG_EXPAND_SZ | REG_MULTI_SZ command line
inline constexpr std::string_view kUserRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run, the same shape for every user.
inline constexpr std::string_view kMachineRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// HKLM\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Run, the same shape: where 32-bit
// installers land when they write the machine-wide Run key (the registry's 32-bit view).
inline constexpr std::string_view kMachineRun32Key =
    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";

// HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run
//   <entry name> = REG_BINARY, byte 0 even = enabled, odd = disabled
inline constexpr std::string_view kUserApprovedRunKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run, the same shape
// for the machine-wide Run entries.
inline constexpr std::string_view kMachineApprovedRunKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run32, the same
// shape for the entries of the 32-bit machine-wide Run key.
inline constexpr std::string_view kMachineApprovedRun32Key =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run32";
// HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\StartupFolder
//   <shortcut file name, with .lnk> = REG_BINARY, the same layout, for the user's Startup folder.
inline constexpr std::string_view kUserApprovedFolderKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\StartupFolder, the same
// shape for the common (all users') Startup folder.
inline constexpr std::string_view kMachineApprovedFolderKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";

// Windows names a shortcut's StartupApproved value by its file name; the listing shows the name
// without this extension.
inline constexpr std::string_view kShortcutExtension = ".lnk";

}  // namespace korvane::services::startup_programs
