// No OS code: the usage ping, sent once per launch, whose outcome nobody looks at.
#pragma once

#include <string>
#include <vector>

#include "services/usage_ping/ping_body.h"

namespace korvane::services::usage_ping {

// Everything the ping carries that can be read at once: all but the two hardware names.
PingFacts read_quick_facts(std::vector<std::string> applied_tweaks);

// The slow part: asks PowerShell for the graphics adapter and the base board (6 s each at
// most), then posts the ping to `service_url` + "/api/telemetry" with the core's web client
// (10 s at most). Every failure is ignored.
void finish_and_send(PingFacts facts, const std::string& service_url);

// Reads the quick facts on this thread and leaves the rest to a detached thread of its own.
void send_ping_in_background(std::vector<std::string> applied_tweaks);

// The stored machine identifier, made and saved on first use.
std::string machine_id();

}  // namespace korvane::services::usage_ping
