// A small catalogue of the test's own, installed as the program's built-in one: the commands
// resolve every tweak id through it, and the registry keys its entries write become the only keys
// any catalogue may write. A handful of entries shows a fault better than the real catalogue.
#pragma once

#include <cstdint>
#include <string>

#include "core/bridge/json.h"
#include "tweaks/catalogue.h"
#include "tweaks/catalogue_in_use.h"
#include "tweaks/records.h"

namespace korvane::testing {

// The catalogue entry that reads back as `def`, with the members of `extra` (name, options,
// always_first, ...) added.
inline Json catalogue_entry(const tweaks::TweakDef& def, Json extra = Json::object()) {
    Json registry = Json::array();
    for (const tweaks::RegEntry& value : def.registry) {
        registry.push_back(Json{{"Path", value.path}, {"Name", value.name}, {"Value", value.value}, {"Type", value.type},
                                {"OriginalValue", value.original_value}});
    }
    Json entry{{"registry", std::move(registry)}};
    if (def.apply_script) entry["apply_script"] = *def.apply_script;
    if (def.undo_script) entry["undo_script"] = *def.undo_script;
    if (def.script_timeout_secs) entry["script_timeout_secs"] = *def.script_timeout_secs;
    if (def.needs_explorer_restart) entry["needs_explorer_restart"] = true;
    if (def.definition_version > 0) entry["definition_version"] = def.definition_version;
    entry.update(extra);
    return entry;
}

// `entries`: tweak id to catalogue entry, in catalogue order.
inline void install_catalogue(Json entries, std::uint32_t version = 1) {
    tweaks::install_builtin_catalogue(tweaks::Catalogue(std::move(entries)), version);
}

}  // namespace korvane::testing
