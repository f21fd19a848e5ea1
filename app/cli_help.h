// No OS code: the help texts of the automation commands (list, status, apply, undo, export).
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace korvane::app {

// "usage: korvane apply ...\n" for one command.
std::string command_usage_line(std::string_view command);
// The full help of one command, with an example.
void print_command_help(std::ostream& out, std::string_view command);
// The lines that `korvane --help` shows for these commands.
void print_automation_summary(std::ostream& out);
bool is_help_argument(std::string_view argument);

}  // namespace korvane::app
