// Windows only: THREAD_PRIORITY_BELOW_NORMAL for the calling thread.
#include "platform/thread_priority.h"

#include <windows.h>

namespace korvane::platform {

void lower_this_thread_priority() { (void)SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

}  // namespace korvane::platform
