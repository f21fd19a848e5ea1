// No OS code: the automation commands of the command line, each given its arguments after the
// command's name. They run the core in-process, against the catalogue in use (built in, or the
// refresh the core accepted), as clients of the same commands the page calls.
#pragma once

#include <string>
#include <vector>

#include "app/cli.h"

namespace korvane::app {

int run_list(const std::vector<std::string>& args, Streams streams);
int run_status(const std::vector<std::string>& args, Streams streams);
int run_apply(const std::vector<std::string>& args, Streams streams);
int run_undo(const std::vector<std::string>& args, Streams streams);
int run_export(const std::vector<std::string>& args, Streams streams);

}  // namespace korvane::app
