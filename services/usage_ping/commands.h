// No OS code: the usage ping's bridge commands.
#pragma once

#include <string>

#include "core/bridge/command.h"

namespace korvane::services::usage_ping {

// "send_telemetry_ping" {"appliedTweaks": [string]}: reads the quick facts, leaves the sending
// to a background thread and resolves null without waiting for it.
Result<bridge::PreparedCommand, std::string> prepare_send_telemetry_ping(const Json& args, bridge::Context& context);

// "get_machine_id": the machine identifier, made and stored on first use.
Result<bridge::PreparedCommand, std::string> prepare_get_machine_id(const Json& args, bridge::Context& context);

}  // namespace korvane::services::usage_ping
