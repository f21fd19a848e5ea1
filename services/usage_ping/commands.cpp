// No OS code: the usage ping's bridge commands.
#include "services/usage_ping/commands.h"

#include "services/usage_ping/usage_ping.h"

namespace korvane::services::usage_ping {
namespace {

std::function<Reply(const std::string&)> failure_of(std::string_view command) {
    return [command](const std::string& reason) -> Reply { return fail(std::string(command) + " failed: " + reason); };
}

}  // namespace

Result<bridge::PreparedCommand, std::string> prepare_send_telemetry_ping(const Json& args, bridge::Context&) {
    constexpr std::string_view kName = "send_telemetry_ping";
    auto applied = bridge::read_arg(args, "appliedTweaks", kName, bridge::read_string_list);
    if (!applied) return fail(std::move(applied).error());
    return bridge::PreparedCommand{[applied = std::move(applied).value()]() -> Reply {
                                       send_ping_in_background(applied);
                                       return Json(nullptr);
                                   },
                                   failure_of(kName)};
}

Result<bridge::PreparedCommand, std::string> prepare_get_machine_id(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{[]() -> Reply { return Json(machine_id()); }, failure_of("get_machine_id")};
}

}  // namespace korvane::services::usage_ping
