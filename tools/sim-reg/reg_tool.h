// No OS code: `korvane reg`, the reg.exe look-alike that inspects and prepares the simulated machine.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace korvane::tools {

// args: everything after "reg" ("query"/"add"/"delete", the key, then switches).
// Answers the exit code: 0 success, 1 failure.
int run_reg_tool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err);

}  // namespace korvane::tools
