// No OS code: lets a thread of background work give way to the threads that answer the page.
#pragma once

namespace korvane::platform {

// Best effort: lowers the calling thread's scheduling priority one step below normal, so that
// when the processors are busy a thread at normal priority that wakes up (a quick command, a
// bridge transport) runs before it. Work at this priority is never starved on an otherwise idle
// machine; it only waits behind normal work while that runs.
void lower_this_thread_priority();

}  // namespace korvane::platform
