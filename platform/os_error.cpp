// No OS code: formatting shared by both hosts.
#include "platform/os_error.h"

namespace korvane::platform {

std::string system_error_text(std::uint32_t code) {
    return system_message_text(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace korvane::platform
