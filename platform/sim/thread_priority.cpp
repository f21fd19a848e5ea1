// Simulated host only (Linux): a nice value of its own for the calling thread (Linux keeps one per
// thread; processes the thread starts inherit it).
#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace korvane::platform {

namespace {
// CFS weighs a thread at nice 10 at about a tenth of one at nice 0: enough for a woken thread at
// normal priority to preempt it at once, while it still gets any processor time left over.
constexpr int kBackgroundNice = 10;
}  // namespace

void lower_this_thread_priority() {
    const auto self = static_cast<id_t>(gettid());
    if (getpriority(PRIO_PROCESS, self) >= kBackgroundNice) return;
    (void)setpriority(PRIO_PROCESS, self, kBackgroundNice);
}

}  // namespace korvane::platform
