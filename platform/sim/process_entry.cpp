// Simulated host only: Linux argv is already UTF-8 and the terminal is already attached.
#include "platform/process_entry.h"

#include <unistd.h>

namespace korvane::platform {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void secure_process_defaults() {}

void attach_parent_console() {}

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace korvane::platform
