// Windows only: processor, memory, host-name and uptime facts from Win32 and the registry.
#include "platform/system_reader.h"

#include <windows.h>
#include <powrprof.h>
#include "platform/win32/system_library.h"

#include <cstring>
#include <vector>

#include "platform/registry.h"
#include "platform/utf16.h"
#include "platform/win32/wide.h"

namespace korvane::platform {

// powrprof is not a KnownDLL: loaded from the system directory on first use (system_library.h).
namespace sys {
inline const win32::SystemFunction<decltype(::CallNtPowerInformation)> CallNtPowerInformation{
    L"powrprof.dll", "CallNtPowerInformation", static_cast<LONG>(0xC0000135)};  // STATUS_DLL_NOT_FOUND
}  // namespace sys
namespace {

namespace reg = registry;

// HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\0
//   ProcessorNameString REG_SZ    "AMD Ryzen 7 7800X3D 8-Core Processor"
//   ~MHz                REG_DWORD 4200 (the rated speed)
constexpr std::string_view kFirstProcessorKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
constexpr std::string_view kProcessorNameValue = "ProcessorNameString";
constexpr std::string_view kRatedMhzValue = "~MHz";

// PROCESSOR_POWER_INFORMATION, which the SDK documents but declares in no header.
struct ProcessorPowerInformation {
    ULONG Number;
    ULONG MaxMhz;
    ULONG CurrentMhz;
    ULONG MhzLimit;
    ULONG MaxIdleState;
    ULONG CurrentIdleState;
};

std::optional<std::string> processor_name(const reg::Key& key) {
    const auto value = key.query_value(kProcessorNameValue);
    if (!value || value->type != reg::type::kSz) return std::nullopt;
    // Some firmware pads the name with spaces.
    const std::string name = reg_sz_text(value->data);
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::uint64_t rated_mhz(const reg::Key& key) {
    const auto value = key.query_value(kRatedMhzValue);
    if (!value || value->type != reg::type::kDword || value->data.size() != 4) return 0;
    std::uint32_t mhz = 0;
    std::memcpy(&mhz, value->data.data(), 4);
    return mhz;
}

// The first processor's CurrentMhz; the buffer must hold an entry for every processor.
std::optional<std::uint64_t> current_mhz(std::uint32_t logical_count) {
    std::vector<ProcessorPowerInformation> entries(logical_count);
    const auto size = static_cast<ULONG>(entries.size() * sizeof(ProcessorPowerInformation));
    if (sys::CallNtPowerInformation(ProcessorInformation, nullptr, 0, entries.data(), size) != 0) return std::nullopt;
    if (entries.empty() || entries[0].CurrentMhz == 0) return std::nullopt;
    return entries[0].CurrentMhz;
}

}  // namespace

ProcessorFacts read_processors() {
    ProcessorFacts facts;
    facts.logical_count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    if (facts.logical_count == 0) return facts;
    const auto key = reg::Key::open(reg::Hive::LocalMachine, kFirstProcessorKey, reg::Access::Read);
    if (key) facts.brand = processor_name(*key);
    facts.current_mhz = current_mhz(facts.logical_count).value_or(key ? rated_mhz(*key) : 0);
    return facts;
}

OsResult<MemoryStatus> read_memory_status() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return fail(os_error(GetLastError()));
    return MemoryStatus{status.ullTotalPhys, status.ullAvailPhys};
}

std::optional<std::string> read_host_name() {
    DWORD size = 0;
    GetComputerNameExW(ComputerNamePhysicalDnsHostname, nullptr, &size);
    if (size == 0) return std::nullopt;
    std::wstring name(size, L'\0');
    if (!GetComputerNameExW(ComputerNamePhysicalDnsHostname, name.data(), &size)) return std::nullopt;
    name.resize(size);
    if (name.empty()) return std::nullopt;
    return win32::narrow(name);
}

std::uint64_t milliseconds_since_boot() { return GetTickCount64(); }

}  // namespace korvane::platform
