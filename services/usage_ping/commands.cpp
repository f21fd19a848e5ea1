// No OS code: the usage ping's bridge commands.
#include "services/usage_ping/commands.h"

#include "services/usage_ping/ping_setting.h"
#include "services/usage_ping/usage_ping.h"

namespace korvane::services::usage_ping {
namespace {

Json setting_answer() { return Json{{"enabled", usage_ping_enabled()}}; }

}  // namespace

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

Result<bridge::PreparedCommand, std::string> prepare_get_machine_id(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{[]() -> Reply { return Json(machine_id()); }};
}

Result<bridge::PreparedCommand, std::string> prepare_get_usage_ping_setting(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{[]() -> Reply { return setting_answer(); }};
}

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
