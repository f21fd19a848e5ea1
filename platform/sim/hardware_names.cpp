// Simulated host only (Linux): the adapter and board names from machine.json, else from Linux
// (PCI display controllers named as Windows names them before a vendor driver; the DMI board).
#include "platform/hardware_names.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/sim/sim_root.h"
#include "platform/sim/sys_file.h"

namespace korvane::platform {
namespace {

using sim::first_line;

namespace fs = std::filesystem;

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

}  // namespace

std::vector<std::string> read_display_adapter_names() {
    // machine.json's gpu_name is the machine's one adapter.
    if (auto configured = sim::machine_facts().gpu_name) return {*configured};
    return pci_adapter_names();
}

std::optional<BaseBoardNames> read_base_board() {
    // machine.json's motherboard is the whole board text, manufacturer and product together.
    if (auto configured = sim::machine_facts().motherboard) return BaseBoardNames{*configured, ""};
    const fs::path dmi = "/sys/class/dmi/id";
    std::error_code ec;
    if (!fs::exists(dmi / "board_vendor", ec) && !fs::exists(dmi / "board_name", ec)) return std::nullopt;
    return BaseBoardNames{first_line(dmi / "board_vendor"), first_line(dmi / "board_name")};
}

}  // namespace korvane::platform
