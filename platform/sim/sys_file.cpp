// Simulated host only (Linux): small reads of the kernel's /sys and /proc files.
#include "platform/sim/sys_file.h"

#include <fstream>

namespace korvane::platform::sim {

std::string first_line(const std::filesystem::path& file) {
    std::string line;
    std::getline(std::ifstream(file), line);
    return line;
}

}  // namespace korvane::platform::sim
