// No OS code: the usage ping's bridge commands.
#include "core/bridge/command.h"

#include "services/usage_ping/ping_setting.h"
#include "services/usage_ping/usage_ping.h"

namespace korvane::services::usage_ping {
namespace {

Json setting_answer() { return Json{{"enabled", usage_ping_enabled()}}; }

}  // namespace

// "send_telemetry_ping" {"appliedTweaks": [string]}: when the ping is switched on, reads the
// quick facts, leaves the sending to a background thread and resolves null without waiting for
// it; switched off, sends nothing and resolves null. The applied tweaks are the core's own
// records; the page's list is still required and checked, but not used.
Result<bridge::PreparedCommand, std::string> prepare_send_telemetry_ping(const Json& args, bridge::Context&) {
    // The page's list is still read, so that a malformed one is refused as before, but what is
    // sent is the core's own record of what is applied.
    auto read =
        bridge::read_args(args, "send_telemetry_ping", bridge::field("appliedTweaks", bridge::read_string_list));
    if (!read) return fail(std::move(read).error());
    return bridge::PreparedCommand{[]() -> Reply {
        (void)send_ping_in_background();
        return Json(nullptr);
    }};
}

// "get_machine_id": the machine identifier, made and stored on first use.
Result<bridge::PreparedCommand, std::string> prepare_get_machine_id(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{[]() -> Reply { return Json(machine_id()); }};
}

// "get_usage_ping_setting": {"enabled": bool}, as the core will act on it.
Result<bridge::PreparedCommand, std::string> prepare_get_usage_ping_setting(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{[]() -> Reply { return setting_answer(); }};
}

// "set_usage_ping_setting" {"enabled": bool}: stores the choice per machine and answers as
// "get_usage_ping_setting" does; rejects with "The usage ping setting could not be saved: "
// and the registry's text (for instance when not elevated).
Result<bridge::PreparedCommand, std::string> prepare_set_usage_ping_setting(const Json& args, bridge::Context&) {
    auto read = bridge::read_args(args, "set_usage_ping_setting", bridge::field("enabled", bridge::read_bool));
    if (!read) return fail(std::move(read).error());
    const auto [enabled] = read.value();
    return bridge::PreparedCommand{[enabled = enabled]() -> Reply {
        if (auto saved = set_usage_ping_enabled(enabled); !saved) {
            return fail("The usage ping setting could not be saved: " + saved.error());
        }
        return setting_answer();
    }};
}

}  // namespace korvane::services::usage_ping
