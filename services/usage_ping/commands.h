// No OS code: the usage ping's bridge commands.
#pragma once

#include <string>

#include "core/bridge/command.h"

namespace korvane::services::usage_ping {

// "send_telemetry_ping" {"appliedTweaks": [string]}: when the ping is switched on, reads the
// quick facts, leaves the sending to a background thread and resolves null without waiting for
// it; switched off, sends nothing and resolves null. The applied tweaks are the core's own
// records; the page's list is still required and checked, but not used.
Result<bridge::PreparedCommand, std::string> prepare_send_telemetry_ping(const Json& args, bridge::Context& context);

// "get_machine_id": the machine identifier, made and stored on first use.
Result<bridge::PreparedCommand, std::string> prepare_get_machine_id(const Json& args, bridge::Context& context);

// "get_usage_ping_setting": {"enabled": bool}, as the core will act on it.
Result<bridge::PreparedCommand, std::string> prepare_get_usage_ping_setting(const Json& args,
                                                                            bridge::Context& context);

// "set_usage_ping_setting" {"enabled": bool}: stores the choice per machine and answers as
// "get_usage_ping_setting" does; rejects with "The usage ping setting could not be saved: "
// and the registry's text (for instance when not elevated).
Result<bridge::PreparedCommand, std::string> prepare_set_usage_ping_setting(const Json& args,
                                                                            bridge::Context& context);

}  // namespace korvane::services::usage_ping
