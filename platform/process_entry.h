// No OS code: what the entry point needs from the host before it reads its command line.
#pragma once

#include <string>
#include <vector>

namespace korvane::platform {

// The command-line arguments as UTF-8, without the program name.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// The first thing the program does. Windows: DLLs loaded by name come from the system directory
// only (never from the application's folder or the current directory, where a planted copy
// would run as administrator), and a volume without a disk answers with an error instead of a
// "No disk" dialog. The simulated host has nothing to do.
void secure_process_defaults();

// A GUI-subsystem program has no console of its own: connect standard output and error to the
// console of the program that started it, if any, so that command-line use prints.
void attach_parent_console();

// Standard error is an interactive terminal (a console on Windows), not a file or a pipe.
bool standard_error_is_terminal();

}  // namespace korvane::platform
