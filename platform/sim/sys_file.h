// Simulated host only (Linux): small reads of the kernel's /sys and /proc files.
#pragma once

#include <filesystem>
#include <string>

namespace korvane::platform::sim {

// The file's first line without its newline; "" when it cannot be read.
std::string first_line(const std::filesystem::path& file);

}  // namespace korvane::platform::sim
