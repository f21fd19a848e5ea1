// No OS code: the graphics-adapter and base-board names. The inventory reads them natively; the
// PowerShell scripts that name them the same way stay for the usage ping.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hardware_names.h"

namespace korvane::services::inventory {

// The script's trimmed output, or "Unknown" when it is empty.
std::string gpu_name_from_output(std::string_view output);

// The trimmed output, or "Unknown" when it is empty or made of firmware placeholder words
// ("Default string", "To Be Filled By O.E.M.", in any case).
std::string board_name_from_output(std::string_view output);

// The GPU name script's rule over the adapters' names: the first that is not a virtual, remote
// or indirect display adapter, else the first of all; trimmed, "Unknown" when empty.
std::string gpu_name_from_adapters(const std::vector<std::string>& adapter_names);

// The motherboard script's "<manufacturer> <product>", trimmed, under the placeholder rule.
std::string board_name_from_names(const std::optional<platform::BaseBoardNames>& board);

// Read natively (no PowerShell): the display device class and the firmware's SMBIOS table on
// Windows, machine.json or Linux on the simulated host.
std::string read_gpu_name();
std::string read_motherboard();

}  // namespace korvane::services::inventory
