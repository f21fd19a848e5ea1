// Simulated host only: the message box is written to standard error, caption first.
#include "platform/message_box.h"

#include <cstdio>
#include <string>

namespace korvane::platform {

void show_error_box(std::string_view caption, std::string_view text) {
    const std::string report = std::string(caption) + "\n" + std::string(text) + "\n";
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
}

}  // namespace korvane::platform
