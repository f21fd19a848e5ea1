// Simulated host only: getrandom(2).
#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/sim/errno_error.h"

namespace korvane::platform {

// Fills the whole span with random bytes, asking again for the rest after a short read; an empty
// span succeeds without a call.
OsResult<void> fill_random(std::span<std::byte> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        const ssize_t got = ::getrandom(out.data() + filled, out.size() - filled, 0);
        if (got < 0) {
            // A signal interrupted the call before it delivered anything; ask again.
            if (errno == EINTR) continue;
            return fail(sim::errno_error(errno, {}));
        }
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

}  // namespace korvane::platform
