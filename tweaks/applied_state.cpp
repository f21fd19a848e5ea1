// No OS code: the applied-state store.
#include "tweaks/applied_state.h"

#include <algorithm>
#include <set>

#include "platform/registry.h"
#include "platform/user_sid.h"
#include "platform/utf16.h"
#include "tweaks/registry_writer.h"
#include "tweaks/tweak_procedures.h"

namespace korvane::tweaks {
namespace {

namespace reg = platform::registry;

// Keeps the record of applied tweaks as registry values named by tweak id, spread over three
// sibling keys for marker, version and option. One helper builds the subkey for a scope; the
// readers open it under the local machine hive, while the writers go through the full HKLM path
// made from it. A key that cannot be opened reads as holding no records, so a denied read looks
// the same as nothing applied.
constexpr std::string_view kMachineRecordsSubkey = "SOFTWARE\\Korvane";
constexpr std::uint32_t kRegDwordBigEndian = 5;

// The subkey under HKLM of one of the three keys.
std::optional<std::string> records_subkey(AppliedScope scope, std::string_view key_name) {
    if (scope == AppliedScope::Machine) return std::string(kMachineRecordsSubkey) + "\\" + std::string(key_name);
    // Without a SID there is no path at all, rather than a fall back to the machine-wide one,
    // which would make one account's tweak count for every account.
    const auto sid = platform::current_user_sid();
    if (!sid) return std::nullopt;
    return std::string(kMachineRecordsSubkey) + "\\Users\\" + *sid + "\\" + std::string(key_name);
}

std::optional<reg::Key> open_records(AppliedScope scope, std::string_view key_name) {
    const auto subkey = records_subkey(scope, key_name);
    if (!subkey) return std::nullopt;
    auto key = reg::Key::open(reg::Hive::LocalMachine, *subkey, reg::Access::Read);
    if (!key) return std::nullopt;
    return std::move(key).value();
}

// The stored version: a 4-byte REG_DWORD (little-endian) or REG_DWORD_BIG_ENDIAN; anything else is 0.
std::optional<std::uint32_t> stored_version(const reg::Key& key, const std::string& tweak_id) {
    const auto value = key.query_value(tweak_id);
    if (!value) return std::nullopt;
    // Data of the wrong size or type reads as version 0, not as missing, so stale_tweak_ids does
    // not go on to the machine-wide record for it.
    if (value->data.size() != 4) return 0;
    const auto& b = value->data;
    // Bytes 03 00 00 00 give 3 here, and 00 00 00 03 give 3 in the big-endian branch. The top byte
    // is widened to unsigned first, because 0x80 or more shifted by 24 does not fit a signed int.
    if (value->type == reg::type::kDword) return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24);
    if (value->type == kRegDwordBigEndian) return b[3] | (b[2] << 8) | (b[1] << 16) | (std::uint32_t{b[0]} << 24);
    return 0;
}

// The order matters: applied_options lets the later scope overwrite, and applied_tweak_ids lists
// the earlier scope first.
constexpr AppliedScope kScopes[] = {AppliedScope::Machine, AppliedScope::User};

}  // namespace

std::optional<std::string> applied_key_path(AppliedScope scope, std::string_view key_name) {
    const auto subkey = records_subkey(scope, key_name);
    if (!subkey) return std::nullopt;
    return "HKLM\\" + *subkey;
}

void record_applied(const std::string& tweak_id, AppliedScope scope, std::uint32_t definition_version,
                    const std::optional<std::string>& option) {
    const auto applied = applied_key_path(scope, kAppliedKeyName);
    const auto version = applied_key_path(scope, kAppliedVersionKeyName);
    const auto chosen = applied_key_path(scope, kAppliedOptionKeyName);
    // All three paths are settled before the first change, so an unreadable SID leaves the
    // existing records untouched instead of half moved.
    if (!applied || !version || !chosen) return;
    // A tweak recorded under the other scope (its definition changed hands) is recorded once.
    const AppliedScope other = scope == AppliedScope::Machine ? AppliedScope::User : AppliedScope::Machine;
    for (std::string_view name : {kAppliedKeyName, kAppliedVersionKeyName, kAppliedOptionKeyName}) {
        // For a machine-wide tweak the other scope may have no path, when the SID cannot be read;
        // the deletion is then skipped and the machine records are still written.
        if (const auto path = applied_key_path(other, name)) (void)delete_registry_value(*path, tweak_id);
    }
    (void)set_registry_value(*applied, tweak_id, "1", "DWord");
    // Version 0 needs no value, since stale_tweak_ids counts a missing one as 0.
    if (definition_version > 0) {
        (void)set_registry_value(*version, tweak_id, std::to_string(definition_version), "DWord");
    }
    if (option) (void)set_registry_value(*chosen, tweak_id, *option, "String");
}

void forget_applied(const std::string& tweak_id) {
    for (const AppliedScope scope : kScopes) {
        for (std::string_view name : {kAppliedKeyName, kAppliedVersionKeyName, kAppliedOptionKeyName}) {
            if (const auto path = applied_key_path(scope, name)) (void)delete_registry_value(*path, tweak_id);
        }
    }
}

std::map<std::string, std::string> applied_options() {
    std::map<std::string, std::string> options;
    for (const AppliedScope scope : kScopes) {
        const auto key = open_records(scope, kAppliedOptionKeyName);
        if (!key) continue;
        const auto values = key->values();
        if (!values) continue;
        for (const auto& named : *values) {
            if (named.value.type == reg::type::kSz || named.value.type == reg::type::kExpandSz) {
                // Assignment replaces what the machine pass stored: option "a" machine-wide and
                // "b" for the account ends as "b".
                options[named.name] = platform::reg_sz_text(named.value.data);
            }
        }
    }
    return options;
}

std::vector<std::string> applied_tweak_ids() {
    std::vector<std::string> ids;
    for (const AppliedScope scope : kScopes) {
        const auto key = open_records(scope, kAppliedKeyName);
        if (!key) continue;
        const auto values = key->values();
        if (!values) continue;
        for (const auto& named : *values) {
            // The marker's data is not looked at; a value of a type up to REG_QWORD is enough. An
            // id present in both scopes keeps its machine-wide position.
            if (named.value.type <= reg::type::kQword && std::find(ids.begin(), ids.end(), named.name) == ids.end()) {
                ids.push_back(named.name);
            }
        }
    }
    return ids;
}

std::vector<std::string> stale_tweak_ids(const std::vector<VersionItem>& items) {
    const auto mine = open_records(AppliedScope::User, kAppliedVersionKeyName);
    const auto machine = open_records(AppliedScope::Machine, kAppliedVersionKeyName);
    std::vector<std::string> stale;
    for (const VersionItem& item : items) {
        // The account's own version wins even when it is lower: with 2 here, 5 machine-wide and a
        // definition at 4, the tweak is stale.
        std::optional<std::uint32_t> stored = mine ? stored_version(*mine, item.id) : std::nullopt;
        if (!stored && machine) stored = stored_version(*machine, item.id);
        // With nothing stored, an item at version 1 is stale and one at version 0 is not; the
        // applied marker plays no part.
        if (stored.value_or(0) < item.definition_version) stale.push_back(item.id);
    }
    return stale;
}

Json restore_deprecated_tweaks(const std::vector<BatchItem>& items) {
    const auto ids = applied_tweak_ids();
    // Read once before the loop, so undoing one item does not change which later items are picked.
    const std::set<std::string> applied(ids.begin(), ids.end());
    Json records = Json::array();
    for (const BatchItem& item : items) {
        if (!applied.contains(item.id)) continue;
        const auto undone = undo_deprecated_tweak(item.id, item.def);
        records.push_back(Json{{"id", item.id},
                               {"error", undone ? Json(nullptr) : Json(undone.error())},
                               {"left_alone", undone ? Json(undone->left_alone) : Json::array()}});
    }
    return records;
}

}  // namespace korvane::tweaks
