// No OS code: from a tweak id and an option id to the definition the core runs, through the
// catalogue in use. Nothing a caller sends becomes a registry path or a script.
#pragma once

#include <optional>
#include <string>

#include "core/bridge/json.h"
#include "platform/result.h"
#include "tweaks/catalogue.h"
#include "tweaks/records.h"
#include "tweaks/registry_roots.h"

namespace korvane::tweaks {

struct ResolvedTweak {
    std::string id;
    std::string name;                   // the entry's own name (log lines use it)
    std::optional<std::string> option;  // the option in force; none for entries without options
    Json entry;                         // the catalogue entry as it stands
    Json definition;                    // the entry with the option folded in
    TweakDef def;
};

// The refusal texts name the id: "Korvane's catalogue has no tweak \"x\"", "x: it has no option
// \"y\" (its options: ...)", "x: its definition cannot be read: ...", "x: registry: ... is not
// one of the registry keys ...".
Result<ResolvedTweak, std::string> resolve_tweak(const Catalogue& catalogue, const RegistryRoots& roots,
                                                 const std::string& id, const std::optional<std::string>& option);

// The definition undo runs: the entry with the option it was applied with (as recorded beside
// the applied marker, when the entry still has it), else the entry as it stands.
Result<ResolvedTweak, std::string> resolve_for_undo(const Catalogue& catalogue, const RegistryRoots& roots,
                                                    const std::string& id);

// Every entry, with each of its options, resolves: the first that does not is named.
Result<void, std::string> check_catalogue(const Catalogue& catalogue, const RegistryRoots& roots);

}  // namespace korvane::tweaks
