// No OS code: commands that a build adds to the program's own, such as the simulated host's tools
// (`korvane reg`). Each registers itself from its own file, so the command line needs no word of them.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli.h"

namespace korvane::app {

struct ExtraCommand {
    std::string_view name;  // the first argument that selects it
    std::string_view usage;  // its lines of `korvane --help`, each ending in a newline
    int (*run)(const std::vector<std::string>& args, Streams streams);  // args: those after the name
};

// Adds a command; called while static objects are made, before main runs. Answers true, so that
// a file can register with `const bool registered = register_extra_command(...)`.
bool register_extra_command(ExtraCommand command);

// The registered command of this name, or null.
const ExtraCommand* find_extra_command(std::string_view name);

// The usage lines of every registered command, in the order they were registered.
void print_extra_commands_usage(std::ostream& out);

}  // namespace korvane::app
