// No OS code: the usage ping's bridge commands.
#include "services/usage_ping/commands.h"

#include "services/usage_ping/ping_setting.h"
#include "services/usage_ping/usage_ping.h"

namespace korvane::services::usage_ping {
namespace {

std::function<Reply(const std::string&)> failure_of(std::string_view command) {
    return [command](const std::string& reason) -> Reply { return fail(std::string(command) + " failed: " + reason); };
}

Json setting_answer() { return Json{{"enabled", usage_ping_enabled()}}; }

}  // namespace

Result<bridge::PreparedCommand, std::string> prepare_send_telemetry_ping(const Json& args, bridge::Context&) {
    constexpr std::string_view kName = "send_telemetry_ping";
    // The page's list is still read, so that a malformed one is refused as before, but what is
    // sent is the core's own record of what is applied.
    auto applied = bridge::read_arg(args, "appliedTweaks", kName, bridge::read_string_list);
    if (!applied) return fail(std::move(applied).error());
    return bridge::PreparedCommand{[]() -> Reply {
                                       (void)send_ping_in_background();
                                       return Json(nullptr);
                                   },
                                   failure_of(kName)};
}

Result<bridge::PreparedCommand, std::string> prepare_get_machine_id(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{[]() -> Reply { return Json(machine_id()); }, failure_of("get_machine_id")};
}

Result<bridge::PreparedCommand, std::string> prepare_get_usage_ping_setting(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{[]() -> Reply { return setting_answer(); }, failure_of("get_usage_ping_setting")};
}

Result<bridge::PreparedCommand, std::string> prepare_set_usage_ping_setting(const Json& args, bridge::Context&) {
    constexpr std::string_view kName = "set_usage_ping_setting";
    auto enabled = bridge::read_arg(args, "enabled", kName, bridge::read_bool);
    if (!enabled) return fail(std::move(enabled).error());
    return bridge::PreparedCommand{[enabled = *enabled]() -> Reply {
                                       if (auto saved = set_usage_ping_enabled(enabled); !saved) {
                                           return fail("The usage ping setting could not be saved: " + saved.error());
                                       }
                                       return setting_answer();
                                   },
                                   failure_of(kName)};
}

}  // namespace korvane::services::usage_ping
