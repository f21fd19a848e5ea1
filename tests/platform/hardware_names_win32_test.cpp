// Windows only: the display adapters' and the base board's names against what the host (Wine
// here) answers through other calls: user32's display devices, the raw SMBIOS table, and the
// names under HKLM\HARDWARE\DESCRIPTION\System\BIOS when the firmware describes no base board.
#include "platform/hardware_names.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry.h"
#include "platform/utf16.h"
#include "platform/win32/wide.h"

namespace korvane::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;
using BoardNames = std::optional<std::pair<std::string, std::string>>;

constexpr DWORD kRsmb = 'R' << 24 | 'S' << 16 | 'M' << 8 | 'B';
constexpr std::size_t kRawSmbiosHeader = 8;  // calling method, major, minor, DMI revision, DWORD length

BoardNames names_of(const std::optional<BaseBoardNames>& board) {
    if (!board) return std::nullopt;
    return std::pair(board->manufacturer, board->product);
}

// user32's display devices are the adapters' outputs, each keyed Control\Video\{adapter}\NNNN:
// one name per adapter, whatever number of outputs it drives. Mirroring drivers are no hardware.
std::vector<std::string> adapter_names_from_user32() {
    std::map<std::wstring, std::string> name_by_adapter;
    for (DWORD index = 0;; ++index) {
        DISPLAY_DEVICEW device{};
        device.cb = sizeof(device);
        if (!EnumDisplayDevicesW(nullptr, index, &device, 0)) break;
        if (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) continue;
        const std::wstring_view key = device.DeviceKey;
        name_by_adapter.emplace(key.substr(0, key.rfind(L'\\')), win32::narrow(device.DeviceString));
    }
    std::vector<std::string> names;
    for (auto& [adapter, name] : name_by_adapter) names.push_back(std::move(name));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HardwareNamesWin32Test, AdapterNamesAreTheAdaptersUser32Lists) {
    const std::vector<std::string> listed = adapter_names_from_user32();
    ASSERT_FALSE(listed.empty()) << "user32 lists no display adapter";

    std::vector<std::string> names = read_display_adapter_names();
    for (const std::string& name : names) EXPECT_FALSE(name.empty());
    std::sort(names.begin(), names.end());
    // Each adapter once: none missed, none named twice.
    EXPECT_EQ(names, listed);
}

// The structure table of the firmware's RawSMBIOSData, read here without the reader's code;
// nullopt when the firmware answers none or an answer shorter than its header says.
std::optional<Bytes> firmware_smbios_table() {
    const UINT size = GetSystemFirmwareTable(kRsmb, 0, nullptr, 0);
    if (size < kRawSmbiosHeader) return std::nullopt;
    Bytes raw(size);
    if (GetSystemFirmwareTable(kRsmb, 0, raw.data(), size) != size) return std::nullopt;
    DWORD length = 0;
    std::memcpy(&length, raw.data() + 4, sizeof(length));
    if (length > size - kRawSmbiosHeader) return std::nullopt;
    return Bytes(raw.begin() + kRawSmbiosHeader, raw.begin() + kRawSmbiosHeader + length);
}

// HKLM\HARDWARE\DESCRIPTION\System\BIOS : BaseBoardManufacturer, BaseBoardProduct (REG_SZ), which
// wineboot fills from its own SMBIOS table. A test sets them as it needs; they are put back as
// they were (or removed again) when it ends.
constexpr std::string_view kBiosKey = "HARDWARE\\DESCRIPTION\\System\\BIOS";
constexpr std::array<std::string_view, 2> kBoardValueNames = {"BaseBoardManufacturer", "BaseBoardProduct"};

class BiosBoardValues {
public:
    using Values = std::array<std::optional<registry::Value>, 2>;

    BiosBoardValues() {
        const auto key = registry::Key::open(registry::Hive::LocalMachine, kBiosKey, registry::Access::Read);
        if (!key) return;
        for (std::size_t i = 0; i < kBoardValueNames.size(); ++i) {
            if (auto value = key->query_value(kBoardValueNames[i])) saved_[i] = std::move(*value);
        }
    }
    BiosBoardValues(const BiosBoardValues&) = delete;
    BiosBoardValues& operator=(const BiosBoardValues&) = delete;
    ~BiosBoardValues() { write(saved_); }

    // A name of nullopt removes its value.
    bool set(const std::optional<std::string>& manufacturer, const std::optional<std::string>& product) {
        const auto as_value = [](const std::optional<std::string>& text) -> std::optional<registry::Value> {
            if (!text) return std::nullopt;
            return registry::Value{registry::type::kSz, reg_sz_bytes(*text)};
        };
        return write({as_value(manufacturer), as_value(product)});
    }

private:
    static bool write(const Values& values) {
        auto key = registry::Key::open(registry::Hive::LocalMachine, kBiosKey, registry::Access::Write);
        if (!key) return false;
        bool written = true;
        for (std::size_t i = 0; i < kBoardValueNames.size(); ++i) {
            if (values[i]) {
                written = key->set_value(kBoardValueNames[i], values[i]->type, values[i]->data).ok() && written;
            } else if (const auto removed = key->delete_value(kBoardValueNames[i]); !removed) {
                written = removed.error().code == win32_error::kFileNotFound && written;
            }
        }
        return written;
    }

    Values saved_;
};

TEST(HardwareNamesWin32Test, BaseBoardIsTheFirmwareTablesAheadOfTheRegistrys) {
    const std::optional<Bytes> table = firmware_smbios_table();
    ASSERT_TRUE(table) << "GetSystemFirmwareTable('RSMB') answers no table";
    const BoardNames firmware_board = names_of(base_board_from_smbios(*table));
    ASSERT_TRUE(firmware_board) << "the firmware's table describes no base board";

    // Names the firmware cannot hold, so that the answer shows which source it came from.
    BiosBoardValues bios;
    ASSERT_TRUE(bios.set("Registry Manufacturer", "Registry Product"));
    EXPECT_EQ(names_of(read_base_board()), firmware_board);
}

// What the stand-in for GetSystemFirmwareTable answers to 'RSMB': the whole RawSMBIOSData;
// empty, the call fails.
Bytes firmware_answer;

UINT WINAPI firmware_stand_in(DWORD provider, DWORD id, PVOID buffer, DWORD size) {
    if (provider != kRsmb || id != 0 || firmware_answer.empty()) {
        SetLastError(ERROR_NOT_FOUND);
        return 0;
    }
    if (buffer && size >= firmware_answer.size()) {
        std::memcpy(buffer, firmware_answer.data(), firmware_answer.size());
    }
    return static_cast<UINT>(firmware_answer.size());
}

// This program's import slot for a function, found through its own import directory.
ULONG_PTR* import_slot(const char* function) {
    auto* const base = reinterpret_cast<std::uint8_t*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name;
         ++dll) {
        auto* name = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
        for (; name->u1.AddressOfData; ++name, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
            const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0) {
                return reinterpret_cast<ULONG_PTR*>(&slot->u1.Function);
            }
        }
    }
    return nullptr;
}

// While it lives, this program's calls to GetSystemFirmwareTable reach firmware_stand_in: Wine
// always answers 'RSMB' with a table that holds a base board, so the reader turns to the
// registry no other way. The registry it reads stays Wine's own.
class FirmwareStandIn {
public:
    FirmwareStandIn() : slot_(import_slot("GetSystemFirmwareTable")) {
        if (!slot_) return;
        original_ = *slot_;
        point_at(reinterpret_cast<ULONG_PTR>(&firmware_stand_in));
    }
    FirmwareStandIn(const FirmwareStandIn&) = delete;
    FirmwareStandIn& operator=(const FirmwareStandIn&) = delete;
    ~FirmwareStandIn() {
        if (slot_) point_at(original_);
        firmware_answer.clear();
    }
    bool active() const { return slot_ != nullptr; }

private:
    void point_at(ULONG_PTR function) {
        DWORD protection = 0;
        VirtualProtect(slot_, sizeof(*slot_), PAGE_READWRITE, &protection);
        *slot_ = function;
        VirtualProtect(slot_, sizeof(*slot_), protection, &protection);
    }

    ULONG_PTR* slot_;
    ULONG_PTR original_ = 0;
};

// RawSMBIOSData: its header (calling method, SMBIOS version 3.4, the table's length), then the table.
Bytes raw_smbios(const Bytes& table) {
    Bytes raw(kRawSmbiosHeader + table.size());
    raw[1] = 3;
    raw[2] = 4;
    const auto length = static_cast<DWORD>(table.size());
    std::memcpy(raw.data() + 4, &length, sizeof(length));
    std::copy(table.begin(), table.end(), raw.begin() + kRawSmbiosHeader);
    return raw;
}

TEST(HardwareNamesWin32Test, BaseBoardFromTheRegistryWhenTheFirmwareHasNone) {
    // Structures: BIOS information with no strings, a base board naming its maker and product,
    // the end of the table.
    const Bytes bios = {0, 4, 0, 0, 0, 0};
    const Bytes board = {2, 6, 1, 0, 1, 2, 'G', 'i', 'g', 'a', 'b', 'y', 't', 'e', 0, 'B', '6', '5', '0', 0, 0};
    const Bytes end = {127, 4, 2, 0, 0, 0};
    const auto joined = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case {
        const char* firmware;
        Bytes answer;  // empty: GetSystemFirmwareTable fails
        std::optional<std::string> manufacturer;
        std::optional<std::string> product;
        BoardNames board;
    };
    const Case cases[] = {
        {"no table", {}, "ASUSTeK COMPUTER INC.", "PRIME Z790-P",
         std::pair("ASUSTeK COMPUTER INC.", "PRIME Z790-P")},
        {"header only", raw_smbios({}), std::nullopt, "PRIME Z790-P", std::pair("", "PRIME Z790-P")},
        {"no base board", raw_smbios(joined({bios, end})), std::nullopt, std::nullopt, std::nullopt},
        {"board strings cut short", raw_smbios(Bytes(board.begin(), board.end() - 4)), "ASRock", std::nullopt,
         std::pair("ASRock", "")},
        // The stand-in's table is the one read: its board wins over the registry's names.
        {"a base board", raw_smbios(joined({bios, board, end})), "ASRock", "B650M Pro RS",
         std::pair("Gigabyte", "B650")},
    };

    FirmwareStandIn stand_in;
    ASSERT_TRUE(stand_in.active()) << "this program imports no GetSystemFirmwareTable";
    BiosBoardValues values;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        firmware_answer = c.answer;
        ASSERT_TRUE(values.set(c.manufacturer, c.product));
        EXPECT_EQ(names_of(read_base_board()), c.board);
    }
}

}  // namespace
}  // namespace korvane::platform
