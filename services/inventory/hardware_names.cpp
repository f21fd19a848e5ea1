// No OS code: the graphics-adapter and base-board names.
#include "services/inventory/hardware_names.h"

#include <regex>

#include "core/powershell/output_text.h"

namespace korvane::services::inventory {
namespace {

constexpr std::string_view kUnknown = "Unknown";

// The GPU name script's pattern, tested case-insensitively as PowerShell's -notmatch does.
bool is_virtual_adapter(const std::string& name) {
    static const std::regex pattern(
        "Virtual|Basic Display|Remote Desktop|Parsec|IDD|Indirect Display|VirtualBox|VMware|VGPU|Hyper-V",
        std::regex::icase);
    return std::regex_search(name, pattern);
}

// Lower-casing ASCII letters is enough here: no other character lower-cases to the ASCII
// letters of the placeholder words.
std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace

std::string gpu_name_from_output(std::string_view output) {
    const std::string_view name = powershell::trim_white_space(output);
    return std::string(name.empty() ? kUnknown : name);
}

std::string board_name_from_output(std::string_view output) {
    const std::string_view board = powershell::trim_white_space(output);
    const std::string lower = ascii_lower(board);
    if (board.empty() || lower.find("default string") != std::string::npos ||
        lower.find("to be filled") != std::string::npos) {
        return std::string(kUnknown);
    }
    return std::string(board);
}

std::string gpu_name_from_adapters(const std::vector<std::string>& adapter_names) {
    // As the script: an adapter with an empty name counts as none found.
    for (const std::string& name : adapter_names) {
        if (!is_virtual_adapter(name)) {
            if (!name.empty()) return gpu_name_from_output(name);
            break;
        }
    }
    return gpu_name_from_output(adapter_names.empty() ? std::string() : adapter_names.front());
}

std::string board_name_from_names(const std::optional<platform::BaseBoardNames>& board) {
    if (!board) return std::string(kUnknown);
    return board_name_from_output(board->manufacturer + " " + board->product);
}

std::string read_gpu_name() { return gpu_name_from_adapters(platform::read_display_adapter_names()); }

std::string read_motherboard() { return board_name_from_names(platform::read_base_board()); }

}  // namespace korvane::services::inventory
