// Windows only: settings are fixed at build time.
#include "platform/setting_override.h"

namespace korvane::platform {

std::optional<std::string> setting_override(const char*) { return std::nullopt; }

}  // namespace korvane::platform
