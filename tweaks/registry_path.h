// No OS code: the textual registry paths that tweak definitions carry ("HKLM:\SOFTWARE\...").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace korvane::tweaks {

struct RegistryPath {
    platform::registry::Hive hive;
    std::string subkey;  // may be empty: the hive's root key
};

// ":\" and then ":/" become "\"; the text before the first "\" names the hive (short or long
// name, any letter case); the rest is the subkey path, whose other "/" are plain name characters.
// Nothing when there is no "\" or the hive is not one of the four.
std::optional<RegistryPath> parse_registry_path(std::string_view path);

}  // namespace korvane::tweaks
