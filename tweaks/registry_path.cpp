// No OS code: registry path grammar.
#include "tweaks/registry_path.h"

#include "core/text/replace_all.h"

#include <array>
#include <utility>

namespace korvane::tweaks {
namespace {

using platform::registry::Hive;

// Full upper-casing of the hive name. Besides ASCII, two letters upper-case into ASCII and so
// can spell a hive name: dotless i (U+0131) becomes "I" and long s (U+017F) becomes "S".
std::string upper_hive_name(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c >= 'a' && c <= 'z') {
            out.push_back(static_cast<char>(c - 'a' + 'A'));
        } else if (name.substr(i, 2) == "\xC4\xB1") {
            out.push_back('I'), ++i;
        } else if (name.substr(i, 2) == "\xC5\xBF") {
            out.push_back('S'), ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

constexpr std::array<std::pair<std::string_view, Hive>, 8> kHives{{
    {"HKCR", Hive::ClassesRoot},
    {"HKEY_CLASSES_ROOT", Hive::ClassesRoot},
    {"HKCU", Hive::CurrentUser},
    {"HKEY_CURRENT_USER", Hive::CurrentUser},
    {"HKLM", Hive::LocalMachine},
    {"HKEY_LOCAL_MACHINE", Hive::LocalMachine},
    {"HKU", Hive::Users},
    {"HKEY_USERS", Hive::Users},
}};

}  // namespace

std::optional<RegistryPath> parse_registry_path(std::string_view path) {
    const std::string normal = text::replace_all(text::replace_all(path, ":\\", "\\"), ":/", "\\");
    const std::size_t slash = normal.find('\\');
    if (slash == std::string::npos) return std::nullopt;
    const std::string hive_name = upper_hive_name(std::string_view(normal).substr(0, slash));
    for (const auto& [name, hive] : kHives) {
        if (hive_name == name) return RegistryPath{hive, normal.substr(slash + 1)};
    }
    return std::nullopt;
}

}  // namespace korvane::tweaks
