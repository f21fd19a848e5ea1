// No OS code: the usage ping, sent once per launch, whose outcome nobody looks at.
#pragma once

#include <string>
#include <vector>

#include "services/usage_ping/ping_body.h"

namespace korvane::services::usage_ping {

// Everything the ping carries that can be read at once: all but the two hardware names.
PingFacts read_quick_facts(std::vector<std::string> applied_tweaks);

// The slow part: reads the graphics adapter's and the base board's names, then posts the ping
// to `service_url` + "/api/telemetry" with the core's web client (10 s at most), the body as
// the request's content, never inside a script. Every failure is ignored.
void finish_and_send(PingFacts facts, const std::string& service_url);

// When the usage ping is switched on: reads the quick facts on this thread, with the tweaks the
// core records as applied, and leaves the rest to a detached thread of its own. Whether it was
// switched on.
bool send_ping_in_background();

// The stored machine identifier, made and saved on first use.
std::string machine_id();

}  // namespace korvane::services::usage_ping
