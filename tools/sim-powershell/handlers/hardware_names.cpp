// Simulated host only: the graphics-adapter and base-board names, from machine.json or else
// from Linux (PCI display controllers by vendor; the DMI board fields).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "core/powershell/output_text.h"
#include "platform/sim/sim_root.h"
#include "services/inventory/scripts.h"
#include "tools/sim-powershell/handler.h"

namespace korvane::sim_powershell {
namespace {

namespace fs = std::filesystem;

// What Windows calls an adapter of this PCI vendor before (or without) its own driver's name.
struct VendorName {
    std::string_view vendor_id;
    std::string_view adapter_name;
};

constexpr VendorName kVendorNames[] = {
    {"0x10de", "NVIDIA Graphics Device"},
    {"0x1002", "AMD Radeon Graphics"},
    {"0x8086", "Intel(R) Graphics"},
    {"0x1a03", "ASPEED Graphics Family"},
    {"0x15ad", "VMware SVGA 3D"},
    {"0x80ee", "VirtualBox Graphics Adapter"},
    {"0x1414", "Microsoft Hyper-V Video"},
    {"0x1af4", "Red Hat VirtIO GPU DOD controller"},
    {"0x1b36", "Red Hat QXL controller"},
    {"0x1234", "Microsoft Basic Display Adapter"},
};

// The script's own pattern, tested case-insensitively as PowerShell's -notmatch does.
const std::regex kExcludePattern(
    "Virtual|Basic Display|Remote Desktop|Parsec|IDD|Indirect Display|VirtualBox|VMware|VGPU|Hyper-V",
    std::regex::icase);

std::string first_line(const fs::path& file) {
    std::string line;
    std::getline(std::ifstream(file), line);
    return line;
}

// Display controllers (PCI class 0x03xxxx) in bus order.
std::vector<std::string> pci_adapter_names() {
    std::vector<fs::path> devices;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/sys/bus/pci/devices", ec)) devices.push_back(entry.path());
    std::sort(devices.begin(), devices.end());
    std::vector<std::string> names;
    for (const fs::path& device : devices) {
        if (!first_line(device / "class").starts_with("0x03")) continue;
        const std::string vendor = first_line(device / "vendor");
        for (const VendorName& known : kVendorNames) {
            if (vendor == known.vendor_id) names.emplace_back(known.adapter_name);
        }
    }
    return names;
}

std::optional<std::string> gpu_name() {
    if (auto configured = platform::sim::machine_facts().gpu_name) return configured;
    const std::vector<std::string> names = pci_adapter_names();
    for (const std::string& name : names) {
        if (!std::regex_search(name, kExcludePattern)) return name;
    }
    if (!names.empty()) return names.front();
    return std::nullopt;
}

// "$($_.Manufacturer) $($_.Product)".Trim(); nothing when the machine has no DMI board.
std::optional<std::string> board_name() {
    if (auto configured = platform::sim::machine_facts().motherboard) {
        return std::string(powershell::trim_white_space(*configured));
    }
    const fs::path dmi = "/sys/class/dmi/id";
    std::error_code ec;
    if (!fs::exists(dmi / "board_vendor", ec) && !fs::exists(dmi / "board_name", ec)) return std::nullopt;
    const std::string joined = first_line(dmi / "board_vendor") + " " + first_line(dmi / "board_name");
    return std::string(powershell::trim_white_space(joined));
}

// PowerShell ends each output object with a line break.
int print(const std::optional<std::string>& text, std::ostream& out) {
    if (text) out << *text << "\r\n";
    return 0;
}

bool is_gpu_name_script(std::string_view script) { return script == services::inventory::kGpuNameScript; }
bool is_motherboard_script(std::string_view script) { return script == services::inventory::kMotherboardScript; }

int run_gpu_name(std::string_view, std::ostream& out, std::ostream&) { return print(gpu_name(), out); }
int run_motherboard(std::string_view, std::ostream& out, std::ostream&) { return print(board_name(), out); }

}  // namespace

void add_hardware_name_handlers(std::vector<Handler>& handlers) {
    handlers.push_back({"gpu", is_gpu_name_script, run_gpu_name});
    handlers.push_back({"motherboard", is_motherboard_script, run_motherboard});
}

}  // namespace korvane::sim_powershell
