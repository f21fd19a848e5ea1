// No OS code: the startup-program commands of the bridge.
#include "services/startup_programs/commands.h"

#include "services/startup_programs/listing.h"
#include "services/startup_programs/switching.h"

namespace korvane::services::startup_programs {
namespace {

std::function<Reply(const std::string&)> direct_failure(std::string_view name) {
    return [name](const std::string& reason) -> Reply { return fail(std::string(name) + " failed: " + reason); };
}

}  // namespace

Result<bridge::PreparedCommand, std::string> prepare_list_startup_programs(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{[]() -> Reply {
                                       Json listed = Json::array();
                                       for (const StartupProgram& program : list_startup_programs()) {
                                           listed.push_back(to_json(program));
                                       }
                                       return listed;
                                   },
                                   direct_failure("list_startup_programs")};
}

Result<bridge::PreparedCommand, std::string> prepare_set_startup_enabled(const Json& args, bridge::Context&) {
    constexpr std::string_view kName = "set_startup_enabled";
    auto name = bridge::read_arg(args, "name", kName, bridge::read_name);
    if (!name) return fail(std::move(name).error());
    auto hive = bridge::read_arg(args, "hive", kName, bridge::read_name);
    if (!hive) return fail(std::move(hive).error());
    auto enabled = bridge::read_arg(args, "enabled", kName, bridge::read_bool);
    if (!enabled) return fail(std::move(enabled).error());
    return bridge::PreparedCommand{[name = *name, hive = *hive, enabled = *enabled]() -> Reply {
                                       auto switched = set_startup_enabled(name, hive, enabled);
                                       if (!switched) return fail(std::move(switched).error());
                                       return Json(nullptr);
                                   },
                                   direct_failure(kName)};
}

}  // namespace korvane::services::startup_programs
