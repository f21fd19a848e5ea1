// No OS code: looking a command up in a table.
#include "core/bridge/command.h"

namespace korvane::bridge {

const CommandSpec* find_command(std::span<const CommandSpec> table, std::string_view name) {
    for (const CommandSpec& spec : table) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

}  // namespace korvane::bridge
