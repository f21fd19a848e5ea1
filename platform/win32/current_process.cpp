// Windows only: this process's id.
#include "platform/current_process.h"

#include <windows.h>

namespace korvane::platform {

std::uint32_t current_process_id() { return GetCurrentProcessId(); }

}  // namespace korvane::platform
