// No OS code: starting this program again (restart after an update, the page's "Restart").
#pragma once

#include "platform/os_error.h"

namespace korvane::platform {

// Starts a new process of this same executable with the arguments this one was started with,
// inheriting its console and standard streams, and returns without waiting for it. The caller
// then ends this process (through the window's quit).
OsResult<void> start_new_instance();

}  // namespace korvane::platform
