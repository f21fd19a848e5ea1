// Windows only: RtlGenRandom (advapi32's SystemFunction036), the system's cryptographic source.
// bcrypt.dll would serve too, but it is not a KnownDLL: a copy beside the program would be loaded.
#include "platform/random_bytes.h"

#include <windows.h>
#include <ntsecapi.h>

#include <algorithm>

namespace korvane::platform {

OsResult<void> fill_random(std::span<std::byte> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(out.size() - filled, 1u << 20));
        if (!RtlGenRandom(out.data() + filled, chunk)) return fail(os_error(ERROR_GEN_FAILURE));
        filled += chunk;
    }
    return {};
}

}  // namespace korvane::platform
