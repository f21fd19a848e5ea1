// Windows only: the display adapters through SetupAPI's display device class, the base board
// through the firmware's SMBIOS table (else the names Windows copies from it into the registry).
#include "platform/hardware_names.h"

#include <windows.h>
#include <setupapi.h>

#include <cstring>
#include <vector>

#include "platform/registry.h"
#include "platform/utf16.h"
#include "platform/win32/unique.h"
#include "platform/win32/wide.h"

namespace korvane::platform {
namespace {

// {4d36e968-e325-11ce-bfc1-08002be10318}: the Display adapters device class.
constexpr GUID kDisplayClass = {0x4d36e968, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

bool destroy_device_info_set(HDEVINFO set) { return SetupDiDestroyDeviceInfoList(set) != FALSE; }

// SetupDiGetClassDevsW's list, INVALID_HANDLE_VALUE when there is none.
using DeviceInfoSet = win32::Unique<HDEVINFO, destroy_device_info_set, win32::is_no_kernel_handle>;

std::optional<std::string> device_description(HDEVINFO set, SP_DEVINFO_DATA& device) {
    wchar_t text[512] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_DEVICEDESC, &type, reinterpret_cast<BYTE*>(text),
                                           sizeof(text) - sizeof(wchar_t), nullptr)) {
        return std::nullopt;
    }
    if (type != REG_SZ) return std::nullopt;
    return win32::narrow(text);
}

// "RSMB": RawSMBIOSData, 8 bytes of header (calling method, version, revision, table length)
// and then the structure table.
std::optional<BaseBoardNames> base_board_from_firmware() {
    constexpr DWORD kRsmb = 'R' << 24 | 'S' << 16 | 'M' << 8 | 'B';
    const UINT size = GetSystemFirmwareTable(kRsmb, 0, nullptr, 0);
    if (size <= 8) return std::nullopt;
    std::vector<std::uint8_t> raw(size);
    if (GetSystemFirmwareTable(kRsmb, 0, raw.data(), size) != size) return std::nullopt;
    std::uint32_t length = 0;
    std::memcpy(&length, raw.data() + 4, sizeof(length));
    if (length > size - 8) length = size - 8;
    return base_board_from_smbios(std::span(raw).subspan(8, length));
}

// HKLM\HARDWARE\DESCRIPTION\System\BIOS : BaseBoardManufacturer, BaseBoardProduct (REG_SZ),
// written by Windows at boot from the same SMBIOS structure.
constexpr std::string_view kBiosKey = "HARDWARE\\DESCRIPTION\\System\\BIOS";

std::optional<BaseBoardNames> base_board_from_registry() {
    const auto key = registry::Key::open(registry::Hive::LocalMachine, kBiosKey, registry::Access::Read);
    if (!key) return std::nullopt;
    const auto text = [&key](std::string_view name) -> std::optional<std::string> {
        const auto value = key->query_value(name);
        if (!value || value->type != registry::type::kSz) return std::nullopt;
        return reg_sz_text(value->data);
    };
    auto manufacturer = text("BaseBoardManufacturer");
    auto product = text("BaseBoardProduct");
    if (!manufacturer && !product) return std::nullopt;
    return BaseBoardNames{manufacturer.value_or(""), product.value_or("")};
}

}  // namespace

std::vector<std::string> read_display_adapter_names() {
    std::vector<std::string> names;
    const DeviceInfoSet set(SetupDiGetClassDevsW(&kDisplayClass, nullptr, nullptr, DIGCF_PRESENT));
    if (!set) return names;
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof(device);
        if (!SetupDiEnumDeviceInfo(set.get(), index, &device)) break;
        if (auto name = device_description(set.get(), device)) names.push_back(std::move(*name));
    }
    return names;
}

std::optional<BaseBoardNames> read_base_board() {
    if (auto board = base_board_from_firmware()) return board;
    return base_board_from_registry();
}

}  // namespace korvane::platform
