// Simulated host only: settings may come from the environment.
#include "platform/setting_override.h"

#include <cstdlib>

namespace korvane::platform {

std::optional<std::string> setting_override(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace korvane::platform
