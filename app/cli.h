// No OS code: the program's command line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace korvane::app {

struct Streams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    // Standard error is a terminal: progress is drawn as a bar there.
    bool err_is_terminal = false;
};

// Runs the program for its arguments (without the program name) and answers the exit code.
int run_command_line(const std::vector<std::string>& args, Streams streams);

}  // namespace korvane::app
