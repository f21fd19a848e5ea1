// Simulated host only (Linux): pthread_setname_np on the calling thread.
#include "platform/thread_name.h"

#include <pthread.h>

#include <string>

namespace korvane::platform {

void name_this_thread(std::string_view name) {
    // The kernel refuses names over 15 bytes (plus the NUL) outright rather than cutting them.
    const std::string cut(name.substr(0, 15));
    (void)pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace korvane::platform
