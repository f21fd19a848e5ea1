// No OS code: looking a command up in a table, and the answer when its work fails.
#include "core/bridge/command.h"

namespace korvane::bridge {

const CommandSpec* find_command(std::span<const CommandSpec> table, std::string_view name) {
    for (const CommandSpec& spec : table) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

std::function<Reply(const std::string& reason)> failed_with(std::string prefix) {
    return [prefix = std::move(prefix)](const std::string& reason) -> Reply { return fail(prefix + reason); };
}

Reply worker_failure(const CommandSpec& spec, const PreparedCommand& command, const std::string& reason) {
    if (command.on_worker_failure) return command.on_worker_failure(reason);
    return fail(std::string(spec.name) + " failed: " + reason);
}

}  // namespace korvane::bridge
