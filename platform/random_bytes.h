// No OS code: bytes from the operating system's cryptographic random source.
#pragma once

#include <cstddef>
#include <span>

#include "platform/os_error.h"

namespace korvane::platform {

// Fills `out` from the system's cryptographic random source (getrandom on Linux, RtlGenRandom on
// Windows): serve mode's launch token, unguessable names of temporary and set-aside files.
OsResult<void> fill_random(std::span<std::byte> out);

}  // namespace korvane::platform
