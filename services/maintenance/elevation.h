// No OS code: whether this process may change machine-wide settings.
#pragma once

namespace korvane::services::maintenance {

// Elevation as the core needs it: whether machine-wide policy keys can be written (the key is
// opened for writing rather than the token asked).
bool machine_policy_keys_writable();

}  // namespace korvane::services::maintenance
