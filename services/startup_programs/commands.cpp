// No OS code: the startup-program commands of the bridge.
#include "core/bridge/command.h"

#include "services/startup_programs/listing.h"
#include "services/startup_programs/switching.h"

namespace korvane::services::startup_programs {

// No arguments; resolves with [{"name", "command", "hive", "enabled"}], sorted; never rejects.
Result<bridge::PreparedCommand, std::string> prepare_list_startup_programs(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{[]() -> Reply {
        Json listed = Json::array();
        for (const StartupProgram& program : list_startup_programs()) listed.push_back(to_json(program));
        return listed;
    }};
}

// "name": string, "hive": string, "enabled": bool; resolves with null.
Result<bridge::PreparedCommand, std::string> prepare_set_startup_enabled(const Json& args, bridge::Context&) {
    auto read = bridge::read_args(args, "set_startup_enabled", bridge::field("name", bridge::read_name),
                                  bridge::field("hive", bridge::read_name),
                                  bridge::field("enabled", bridge::read_bool));
    if (!read) return fail(std::move(read).error());
    auto [name, hive, enabled] = std::move(read).value();
    return bridge::PreparedCommand{[name = std::move(name), hive = std::move(hive), enabled = enabled]() -> Reply {
        auto switched = set_startup_enabled(name, hive, enabled);
        if (!switched) return fail(std::move(switched).error());
        return Json(nullptr);
    }};
}

}  // namespace korvane::services::startup_programs
