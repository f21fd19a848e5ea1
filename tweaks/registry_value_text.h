// No OS code: converts a definition's value text to registry type and bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace korvane::tweaks {

struct RegistryData {
    std::uint32_t type;
    std::vector<std::uint8_t> bytes;
};

// "String" and "ExpandString" both store REG_SZ (unexpanded); "DWord"/"QWord" take strict
// unsigned decimals; "Binary" takes a byte list. The error is the final message text.
Result<RegistryData, std::string> convert_value_text(std::string_view value, std::string_view type);

}  // namespace korvane::tweaks
