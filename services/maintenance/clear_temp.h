// No OS code: emptying the user's and the system's temporary folders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/system_reader.h"

namespace korvane::maintenance {

// The free bytes of the first volume mounted at C:, or 0 when there is none.
std::uint64_t drive_c_free_bytes(const std::vector<platform::Volume>& volumes);

// Whole mebibytes gained; 0 when free space did not grow.
std::uint64_t whole_mib_gained(std::uint64_t free_before, std::uint64_t free_after);

// Runs the cleaning script and answers the free space it gained on drive C: (only there,
// wherever the temporary folders are). Fails with the runner's text.
Result<std::uint64_t, std::string> clear_temp_files();

}  // namespace korvane::maintenance
