// No OS code: the names the system gives the graphics adapters and the base board.
// platform/win32 reads them from the display device class and SMBIOS; platform/sim from
// machine.json, else from Linux's PCI and DMI listings.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane::platform {

// Every present display adapter's name (its device description), in the system's order.
std::vector<std::string> read_display_adapter_names();

struct BaseBoardNames {
    std::string manufacturer;
    std::string product;
};

// The first base board's names; nullopt when the firmware describes none.
std::optional<BaseBoardNames> read_base_board();

// The first base-board structure (SMBIOS type 2) of a raw SMBIOS structure table: its
// Manufacturer and Product strings. A string index of 0 (none) or past the structure's strings
// reads as empty. nullopt when the table holds no base board or is cut short.
std::optional<BaseBoardNames> base_board_from_smbios(std::span<const std::uint8_t> table);

}  // namespace korvane::platform
