// No OS code: the commands a build adds to the program's own.
#include "app/extra_commands.h"

#include <ostream>

namespace korvane::app {
namespace {

// Made on first use: registration runs during static initialisation, in no set order.
std::vector<ExtraCommand>& extra_commands() {
    static std::vector<ExtraCommand> commands;
    return commands;
}

}  // namespace

bool register_extra_command(ExtraCommand command) {
    extra_commands().push_back(command);
    return true;
}

const ExtraCommand* find_extra_command(std::string_view name) {
    for (const ExtraCommand& command : extra_commands()) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

void print_extra_commands_usage(std::ostream& out) {
    for (const ExtraCommand& command : extra_commands()) out << command.usage;
}

}  // namespace korvane::app
