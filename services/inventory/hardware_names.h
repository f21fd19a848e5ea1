// No OS code: the graphics-adapter and base-board names, read by PowerShell scripts.
#pragma once

#include <string>
#include <string_view>

namespace korvane::inventory {

// The script's trimmed output, or "Unknown" when it is empty.
std::string gpu_name_from_output(std::string_view output);

// The trimmed output, or "Unknown" when it is empty or made of firmware placeholder words
// ("Default string", "To Be Filled By O.E.M.", in any case).
std::string board_name_from_output(std::string_view output);

// Run the scripts through the runner (180 s each); a failed run counts as no output.
std::string read_gpu_name();
std::string read_motherboard();

}  // namespace korvane::inventory
