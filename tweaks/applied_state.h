// No OS code: which tweaks are applied, and under which definition version, kept per machine
// under HKEY_LOCAL_MACHINE, where only administrators write.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/bridge/json.h"
#include "tweaks/records.h"

namespace korvane::tweaks {

// HKLM\SOFTWARE\Korvane\Applied         <tweak id> = REG_DWORD 1 (the applied marker)
// HKLM\SOFTWARE\Korvane\AppliedVersion  <tweak id> = REG_DWORD definition_version (only when > 0)
// HKLM\SOFTWARE\Korvane\AppliedOption   <tweak id> = REG_SZ the id of the option applied (only
//                                       for entries with options)
// for a machine-wide tweak, seen alike by every account; a tweak that changes the user's own
// settings is applied for one account only and keeps the same three keys under
// HKLM\SOFTWARE\Korvane\Users\<that account's SID>.
inline constexpr std::string_view kMachineRecordsKeyPath = "HKLM\\SOFTWARE\\Korvane";
inline constexpr std::string_view kAppliedKeyName = "Applied";
inline constexpr std::string_view kAppliedVersionKeyName = "AppliedVersion";
inline constexpr std::string_view kAppliedOptionKeyName = "AppliedOption";

enum class AppliedScope { Machine, User };

// "HKLM\SOFTWARE\Korvane\<key name>" or, for User, "HKLM\SOFTWARE\Korvane\Users\<SID>\<key name>"
// of the account this process runs as; nothing when its SID cannot be read.
std::optional<std::string> applied_key_path(AppliedScope scope, std::string_view key_name);

// Errors of these writes are dropped: they never fail an apply or undo (an unelevated process
// cannot write them at all). Applying without an option leaves an option recorded earlier as it is.
void record_applied(const std::string& tweak_id, AppliedScope scope, std::uint32_t definition_version,
                    const std::optional<std::string>& option = std::nullopt);
// Removes the tweak's marker, version and option, machine-wide and the current account's.
void forget_applied(const std::string& tweak_id);

// Tweak id to the option recorded for it; text values only, whether or not the tweak is applied.
// The current account's records win over machine-wide ones.
std::map<std::string, std::string> applied_options();

// The machine-wide applied ids, then the current account's own, each in enumeration order and
// each id once; empty when neither key can be read.
std::vector<std::string> applied_tweak_ids();

// Ids whose stored version is below the item's, in the order given.
std::vector<std::string> stale_tweak_ids(const std::vector<VersionItem>& items);

// Undoes (with Explorer restarts deferred) each item whose id is applied, in item order, as the
// launch's restore of deprecated tweaks does; answers [{"id", "error", "left_alone": names of the
// values changed since, which stay as they are}] for the undone items only.
Json restore_deprecated_tweaks(const std::vector<BatchItem>& items);

}  // namespace korvane::tweaks
