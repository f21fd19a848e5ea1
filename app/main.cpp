// No OS code: the process entry.
#include <iostream>

#include "app/cli.h"
#include "platform/process_entry.h"

// Both setup calls run before the arguments are read or a stream is handed on; the value
// run_command_line returns becomes the exit code.
int main(int argc, char** argv) {
    korvane::platform::secure_process_defaults();
    korvane::platform::attach_parent_console();
    const auto args = korvane::platform::command_line_arguments(argc, argv);
    return korvane::app::run_command_line(args, {std::cin, std::cout, std::cerr,
                                                 korvane::platform::standard_error_is_terminal()});
}
