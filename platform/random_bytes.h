// No OS code: bytes from the operating system's cryptographic random source.
#pragma once

#include <cstddef>
#include <span>

#include "platform/os_error.h"

namespace korvane::platform {

// Fills `out` from the kernel's CSPRNG (getrandom on Linux). Simulated host only for now: serve
// mode's launch token is its one user.
OsResult<void> fill_random(std::span<std::byte> out);

}  // namespace korvane::platform
