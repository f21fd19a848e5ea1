// No OS code: the computer's name as the ping carries it, a salted one-way hash.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "services/usage_ping/telemetry_key.h"

namespace korvane::services::usage_ping {

inline constexpr std::size_t kHostNameSaltBytes = 32;

// SHA-256 over the salt followed by the name's UTF-8 bytes, as 64 lower-case hexadecimal digits;
// nothing when the hash cannot be computed.
std::optional<std::string> salted_name_hash(std::span<const std::byte> salt, std::string_view name);

// What the ping's "hostname" carries: "Unknown" when the name could not be read or is empty (as
// before), else its salted hash. The salt is random, made once and kept under `key_path`: the
// same machine gives the same hash, and the service, which never sees the salt, cannot test
// guesses at the name against it. When the salt cannot be stored the hash serves this call only;
// when no salt or no hash can be had, "Unknown" goes instead of the name.
std::string hostname_for_ping(const std::optional<std::string>& host_name,
                              std::string_view key_path = kTelemetryKeyPath);

}  // namespace korvane::services::usage_ping
