// No OS code: the Windows version facts, read through the registry interface.
#include "platform/registry.h"
#include "platform/system_reader.h"
#include "platform/utf16.h"

namespace korvane::platform {
namespace {

namespace reg = registry;

// HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion
//   CurrentBuildNumber        REG_SZ     "22631"
//   CurrentMajorVersionNumber REG_DWORD  10 (absent before Windows 10)
constexpr std::string_view kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr std::string_view kBuildNumberValue = "CurrentBuildNumber";
constexpr std::string_view kMajorVersionValue = "CurrentMajorVersionNumber";

// Windows 11 kept major version 10 in the registry; its builds start here.
constexpr std::uint32_t kFirstWindows11Build = 22000;

// A failed query and a value of another type both come back as nullopt, so the caller cannot tell
// them apart.
std::optional<std::string> string_value(const reg::Key& key, std::string_view name) {
    const auto value = key.query_value(name);
    if (!value || (value->type != reg::type::kSz && value->type != reg::type::kExpandSz)) return std::nullopt;
    return reg_sz_text(value->data);
}

// An unsigned 32-bit decimal: one optional "+", then digits only.
std::optional<std::uint32_t> parse_build_number(std::string_view text) {
    // Only one sign is stripped: "+22631" parses, while "++22631" fails at the second "+" and a
    // lone "+" is left empty and refused.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so value is at most 0xFFFFFFFF before the next multiplication
        // and cannot overflow 64 bits. "4294967295" passes; "4294967296" is refused at its last
        // digit.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::uint32_t dword_value(const reg::Key& key, std::string_view name) {
    const auto value = key.query_value(name);
    // The size test keeps the four index reads below in bounds. 0 stands for an absent or
    // malformed value.
    if (!value || value->type != reg::type::kDword || value->data.size() != 4) return 0;
    // The bytes are stored lowest first: 0A 00 00 00 gives 10. Each is widened before its shift so
    // that the top byte cannot run into the sign bit of an int.
    return static_cast<std::uint32_t>(value->data[0]) | static_cast<std::uint32_t>(value->data[1]) << 8 |
           static_cast<std::uint32_t>(value->data[2]) << 16 | static_cast<std::uint32_t>(value->data[3]) << 24;
}

}  // namespace

OsVersionFacts read_os_version() {
    OsVersionFacts facts{"Windows", std::nullopt, std::nullopt};
    const auto key = reg::Key::open(reg::Hive::LocalMachine, kCurrentVersionKey, reg::Access::Read);
    // Without the key the facts carry the name alone, with neither build nor version.
    if (!key) return facts;
    facts.build = string_value(*key, kBuildNumberValue);
    const std::string build = facts.build.value_or("");
    const auto build_number = parse_build_number(build);
    // The build number outranks the registry's major version: "22631" gives "11 (22631)", while
    // "19045" is below the limit and takes the registry's 10, giving "10 (19045)". A build that
    // does not parse also falls back to the registry.
    const std::uint32_t major = build_number && *build_number >= kFirstWindows11Build
                                    ? 11
                                    : dword_value(*key, kMajorVersionValue);
    facts.version = std::to_string(major) + " (" + build + ")";
    return facts;
}

}  // namespace korvane::platform
