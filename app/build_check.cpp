// No OS code: the Windows build check.
#include "app/build_check.h"

#include <limits>

#include "core/text/decimal.h"
#include "platform/registry.h"
#include "platform/utf16.h"

namespace korvane::app {
namespace {

namespace reg = platform::registry;

// HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion  (CurrentBuildNumber: REG_SZ, e.g. "22631")
constexpr std::string_view kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

}  // namespace

std::optional<std::uint32_t> parse_build_number(std::string_view text) {
    const auto number = text::parse_unsigned_decimal(text, std::numeric_limits<std::uint32_t>::max());
    if (!number) return std::nullopt;
    return static_cast<std::uint32_t>(*number);
}

bool windows_build_supported() {
    std::optional<std::uint32_t> build;
    {
        // The key closes at the end of this block, before the result is acted on.
        auto key = reg::Key::open(reg::Hive::LocalMachine, kCurrentVersionKey, reg::Access::Read);
        if (!key) return false;
        auto value = key->query_value("CurrentBuildNumber");
        if (!value) return false;
        if (value->type != reg::type::kSz && value->type != reg::type::kExpandSz) return false;
        build = parse_build_number(platform::reg_sz_text(value->data));
    }
    return build.has_value() && *build >= kFirstWindows10Build;
}

}  // namespace korvane::app
