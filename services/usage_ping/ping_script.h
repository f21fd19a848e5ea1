// No OS code: the PowerShell script that posts the usage ping, and its reading back by the
// simulated host's PowerShell stand-in, which answers it with a real request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::services::usage_ping {

inline constexpr std::string_view kTelemetryEndpoint = "/api/telemetry";

// `text` as the inside of a PowerShell single-quoted string. PowerShell ends such a string at
// an apostrophe or at any of the typographic single quotes U+2018..U+201B; doubling each one
// makes it stand for itself, so outside text can never end the string early.
std::string single_quoted_content(std::string_view text);

// try { Invoke-RestMethod -Method POST -Uri '<service_url>/api/telemetry'
//       -ContentType 'application/json' -Body '<body>' -TimeoutSec 10 | Out-Null } catch { }
// on one line; every failure is swallowed by the script itself.
std::string ping_script(std::string_view service_url, std::string_view body);

struct PingRequest {
    std::string uri;
    std::string body;
};

// The address and body a script made by ping_script carries, exactly as PowerShell would read
// them; nullopt for any other script.
std::optional<PingRequest> read_ping_script(std::string_view script);

}  // namespace korvane::services::usage_ping
