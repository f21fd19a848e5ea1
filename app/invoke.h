// No OS code: `korvane invoke <command> [<json args>]`, one bridge command run in-process.
#pragma once

#include <string>
#include <vector>

#include "app/cli.h"

namespace korvane::app {

// Prints the reply as one JSON line on standard output (the value, or the rejection text as a
// JSON string) and events on standard error as {"event", "payload"} lines. Answers 0 when the
// command resolved, 1 when it was rejected, 2 for a usage error.
int run_invoke(const std::vector<std::string>& args, Streams streams);

}  // namespace korvane::app
