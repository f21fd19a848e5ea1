// Windows only: the entry of korvane.com, the console program beside korvane.exe.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace korvane::console {

// Everything korvane.com does, from its first act (the process defaults korvane.exe also sets) to
// its exit code. `arguments` gives the command line's arguments, read only after that first act.
int run(const std::function<std::vector<std::string>()>& arguments);

}  // namespace korvane::console
