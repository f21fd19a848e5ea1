// Simulated host only: Linux argv is already UTF-8 and the terminal is already attached.
#include "platform/process_entry.h"

namespace korvane::platform {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void attach_parent_console() {}

}  // namespace korvane::platform
