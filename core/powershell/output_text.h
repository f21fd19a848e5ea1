// No OS code: turning a script's output bytes into text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::powershell {

// The bytes as UTF-8, each maximal invalid sequence replaced by U+FFFD.
std::string decode_lossy(std::string_view bytes);

// The bytes when they are valid UTF-8 as a whole; nullopt otherwise.
std::optional<std::string> decode_strict(std::string_view bytes);

// The text without leading and trailing Unicode white space. Expects valid UTF-8.
std::string_view trim_white_space(std::string_view text);

}  // namespace korvane::powershell
