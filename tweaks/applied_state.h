// No OS code: which tweaks are applied, and under which definition version, kept in two keys
// of the current user's registry.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/bridge/json.h"
#include "tweaks/records.h"

namespace korvane::tweaks {

// HKCU\Software\Korvane\Applied         <tweak id> = REG_DWORD 1 (the applied marker)
// HKCU\Software\Korvane\AppliedVersion  <tweak id> = REG_DWORD definition_version (only when > 0)
// HKCU\Software\Korvane\AppliedOption   <tweak id> = REG_SZ the id of the option applied (only
//                                       for entries with options)
inline constexpr std::string_view kAppliedKeyPath = "HKCU\\Software\\Korvane\\Applied";
inline constexpr std::string_view kAppliedVersionKeyPath = "HKCU\\Software\\Korvane\\AppliedVersion";
inline constexpr std::string_view kAppliedOptionKeyPath = "HKCU\\Software\\Korvane\\AppliedOption";

// Errors of these writes are dropped: they never fail an apply or undo. Applying without an
// option leaves an option recorded earlier as it is.
void record_applied(const std::string& tweak_id, std::uint32_t definition_version,
                    const std::optional<std::string>& option = std::nullopt);
void forget_applied(const std::string& tweak_id);

// Tweak id to the option recorded for it; text values only, whether or not the tweak is applied.
std::map<std::string, std::string> applied_options();

// The names under the Applied key in enumeration order; empty when the key cannot be read.
std::vector<std::string> applied_tweak_ids();

// Ids whose stored version is below the item's, in the order given.
std::vector<std::string> stale_tweak_ids(const std::vector<VersionItem>& items);

// Undoes (with Explorer restarts deferred) each item whose id is applied, in item order;
// answers [{"id", "error"}] for the undone items only.
Json restore_deprecated_tweaks(const std::vector<BatchItem>& items);

}  // namespace korvane::tweaks
