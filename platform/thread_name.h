// No OS code: names the calling thread, so that a debugger, a profiler or the process listing
// tells the core's threads apart.
#pragma once

#include <string_view>

namespace korvane::platform {

// Best effort: a system that cannot name threads leaves the name as it was. Linux keeps the
// first 15 bytes only, so names are short.
void name_this_thread(std::string_view name);

}  // namespace korvane::platform
