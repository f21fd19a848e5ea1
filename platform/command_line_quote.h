// No OS code: the Windows command-line quoting rules, so that each argument reaches the child
// exactly as given (CommandLineToArgvW and the C runtime undo this quoting).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korvane::platform {

// One argument, quoted only when it must be: when empty or holding a space, tab, line break,
// vertical tab or double quote. Backslashes are doubled only where they precede a quote.
std::string quote_command_line_argument(std::string_view argument);

// The program name followed by each quoted argument, separated by single spaces. The program
// name follows simpler parsing rules (no escapes), so it is only wrapped in quotes when it
// holds white space.
std::string build_command_line(std::string_view program, std::span<const std::string> arguments);

}  // namespace korvane::platform
