// No OS code: the help texts of the automation commands (list, status, apply, undo, export).
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {

// "usage: korvane apply ...\n" for one command.
std::string command_usage_line(std::string_view command);
// The full help of one command, with an example.
void print_command_help(std::ostream& out, std::string_view command);
// The lines that `korvane --help` shows for these commands.
void print_automation_summary(std::ostream& out);
bool is_help_argument(std::string_view argument);
// When the first argument asks for help: prints the command's help and answers true.
bool printed_command_help(const std::vector<std::string>& args, std::ostream& out, std::string_view command);

}  // namespace korvane::app
