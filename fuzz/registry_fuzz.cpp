// No OS code: the registry path grammar and the value texts of tweak definitions. The first
// line is the type word ("DWord", "Binary", ...); the rest is read both as a registry path and
// as the value text for that type. A value that converts, shown as the preview shows it, converts
// back to the same bytes; any binary data, shown that way, reads back unchanged; and any data of
// any type is shown as valid UTF-8.
#include <string>
#include <string_view>
#include <vector>

#include "app/build_check.h"
#include "core/powershell/output_text.h"
#include "fuzz/fuzz_check.h"
#include "platform/registry.h"
#include "platform/utf16.h"
#include "tweaks/preview.h"
#include "tweaks/registry_path.h"
#include "tweaks/registry_value_text.h"

namespace {

namespace tweaks = korvane::tweaks;
namespace reg_type = korvane::platform::registry::type;

void check_path(std::string_view text) {
    const auto path = tweaks::parse_registry_path(text);
    if (!path) return;
    // Normalising only ever shortens the text, and the hive name comes first.
    FUZZ_CHECK(path->subkey.size() < text.size());
    const std::string again = std::string(korvane::platform::registry::hive_full_name(path->hive)) + "\\" + path->subkey;
    const auto reparsed = tweaks::parse_registry_path(again);
    FUZZ_CHECK(reparsed.has_value());
    FUZZ_CHECK(reparsed->hive == path->hive);
}

void check_value(std::string_view type, std::string_view text) {
    const auto data = tweaks::convert_value_text(text, type);
    if (!data) {
        FUZZ_CHECK(!data.error().empty());
        return;
    }
    if (data->type == reg_type::kSz) {
        FUZZ_CHECK(data->bytes.size() % 2 == 0 && data->bytes.size() >= 2);
        FUZZ_CHECK(data->bytes[data->bytes.size() - 1] == 0 && data->bytes[data->bytes.size() - 2] == 0);
        // Text without NULs comes back as it went in when it was valid UTF-8.
        if (text.find('\0') == std::string_view::npos && korvane::powershell::decode_strict(text)) {
            FUZZ_CHECK(korvane::platform::reg_sz_text(data->bytes) == text);
        }
        return;
    }
    const std::string shown = tweaks::registry_value_display(data->type, data->bytes);
    const auto again = tweaks::convert_value_text(shown, type);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again->type == data->type);
    FUZZ_CHECK(again->bytes == data->bytes);
}

// Registry data as another program may have left it, shown in the preview (which goes out as
// JSON): every type's display is valid UTF-8.
void check_display_of_any_data(std::string_view raw) {
    const std::vector<std::uint8_t> bytes(raw.begin(), raw.end());
    for (const std::uint32_t type : {reg_type::kNone, reg_type::kSz, reg_type::kExpandSz, reg_type::kBinary,
                                     reg_type::kDword, std::uint32_t{5}, reg_type::kMultiSz, reg_type::kQword}) {
        FUZZ_CHECK(korvane::powershell::decode_strict(tweaks::registry_value_display(type, bytes)).has_value());
    }
}

void check_binary_display(std::string_view raw) {
    const std::vector<std::uint8_t> bytes(raw.begin(), raw.end());
    const std::string shown = tweaks::registry_value_display(reg_type::kBinary, bytes);
    const auto again = tweaks::convert_value_text(shown, "Binary");
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again->bytes == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [type, text] = korvane::fuzz::first_line(korvane::fuzz::as_text(data, size));
    check_path(text);
    check_value(type, text);
    check_binary_display(text);
    check_display_of_any_data(text);
    // The Windows build check reads CurrentBuildNumber as a DWord value text is read.
    const auto build = korvane::app::parse_build_number(text);
    const auto dword = tweaks::convert_value_text(text, "DWord");
    FUZZ_CHECK(build.has_value() == dword.ok());
    return 0;
}
