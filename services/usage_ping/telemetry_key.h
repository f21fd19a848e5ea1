// No OS code: where the usage ping keeps its setting and the two random facts it carries.
#pragma once

#include <string_view>

namespace korvane::services::usage_ping {

// Per machine, so that only administrators can change it (Users may read):
// HKLM\SOFTWARE\Korvane\Telemetry
//     Enabled       REG_DWORD   0: the usage ping is off; absent or any other number: on
//     MachineId     REG_SZ      32 lower-case hexadecimal digits from the OS's random source
//     HostNameSalt  REG_BINARY  32 random bytes hashed in front of the computer's name
inline constexpr std::string_view kTelemetryKeyPath = "HKLM\\SOFTWARE\\Korvane\\Telemetry";
inline constexpr std::string_view kEnabledValueName = "Enabled";
inline constexpr std::string_view kMachineIdValueName = "MachineId";
inline constexpr std::string_view kHostNameSaltValueName = "HostNameSalt";

// Where earlier versions kept the identifier, per user; it is moved from here once.
// HKCU\Software\Korvane\Telemetry
//     MachineId  REG_SZ
inline constexpr std::string_view kLegacyMachineIdKeyPath = "HKCU\\Software\\Korvane\\Telemetry";

}  // namespace korvane::services::usage_ping
