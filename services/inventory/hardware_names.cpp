// No OS code: the graphics-adapter and base-board names.
#include "services/inventory/hardware_names.h"

#include "core/powershell/output_text.h"
#include "core/powershell/runner.h"
#include "services/inventory/scripts.h"

namespace korvane::inventory {
namespace {

constexpr std::string_view kUnknown = "Unknown";
constexpr std::uint64_t kScriptTimeoutSecs = 180;

// Lower-casing ASCII letters is enough here: no other character lower-cases to the ASCII
// letters of the placeholder words.
std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string output_of(std::string_view script, std::string_view label) {
    auto output = powershell::run_script(script, label, kScriptTimeoutSecs);
    return output ? std::move(output).value() : std::string();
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

std::string read_gpu_name() { return gpu_name_from_output(output_of(kGpuNameScript, "gpu")); }

std::string read_motherboard() { return board_name_from_output(output_of(kMotherboardScript, "motherboard")); }

}  // namespace korvane::inventory
