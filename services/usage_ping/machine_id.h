// No OS code: the machine identifier sent with the usage ping, made once and kept per user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::services::usage_ping {

// HKCU\Software\Korvane\Telemetry
//     MachineId  REG_SZ  32 lower-case hexadecimal digits (any non-empty text found is kept)
inline constexpr std::string_view kMachineIdKeyPath = "HKCU\\Software\\Korvane\\Telemetry";
inline constexpr std::string_view kMachineIdValueName = "MachineId";

// H = H * 31 + byte over the UTF-8 bytes, wrapping at 2^64.
std::uint64_t host_name_hash(std::string_view host_name);

// (pid + time_ns * 0x9E3779B97F4A7C15) then (host_hash + time_ns * 0x517CC1B727220A95), each as
// 16 zero-padded lower-case hexadecimal digits; all arithmetic wraps at 2^64.
std::string format_machine_id(std::uint64_t time_ns, std::uint64_t pid, std::uint64_t host_hash);

// A new identifier from the clock (nanoseconds since 1970, 0 before it), this process's id and
// the host name (hash 0 when it could not be read).
std::string generate_machine_id(const std::optional<std::string>& host_name);

// The identifier stored under `key_path`, or a new one, saved there when the registry lets it
// (when it does not, the next call makes yet another).
std::string get_or_create_machine_id(std::string_view key_path, const std::optional<std::string>& host_name);

}  // namespace korvane::services::usage_ping
