// No OS code: the machine identifier sent with the usage ping, random, made once and kept per
// machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/usage_ping/telemetry_key.h"

namespace korvane::services::usage_ping {

// 16 bytes of the OS's random source as 32 lower-case hexadecimal digits. Should that source
// fail, the clock and this process's id stand in (format_machine_id with no host part).
std::string generate_machine_id();

// (pid + time_ns * 0x9E3779B97F4A7C15) then (host_hash + time_ns * 0x517CC1B727220A95), each as
// 16 zero-padded lower-case hexadecimal digits; all arithmetic wraps at 2^64.
std::string format_machine_id(std::uint64_t time_ns, std::uint64_t pid, std::uint64_t host_hash);

// Whether `text` is what this program makes: 32 lower-case hexadecimal digits.
bool is_machine_id(std::string_view text);

// The identifier stored under `key_path` (any non-empty text found there is used unchanged).
// Without one, an identifier that an earlier version kept under `legacy_key_path` is moved
// there once (only a well-formed one: the per-user place is the user's to write), else a new one
// is made and saved. When the store cannot be written the identifier serves this call only
// (the legacy one then stays where it is).
std::string get_or_create_machine_id(std::string_view key_path = kTelemetryKeyPath,
                                     std::string_view legacy_key_path = kLegacyMachineIdKeyPath);

}  // namespace korvane::services::usage_ping
