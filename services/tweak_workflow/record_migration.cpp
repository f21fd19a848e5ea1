// No OS code: the one-time move of the records from the account's profile to the machine's.
#include "services/tweak_workflow/record_migration.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "core/activity_log/activity_log.h"
#include "core/bridge/json_reader.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/user_sid.h"
#include "platform/utf16.h"
#include "services/maintenance/elevation.h"
#include "tweaks/applied_state.h"
#include "tweaks/catalogue_in_use.h"
#include "tweaks/journal.h"
#include "tweaks/registry_path.h"
#include "tweaks/resolve.h"
#include "tweaks/tweak_procedures.h"

namespace korvane::services::tweak_workflow {
namespace {

namespace reg = platform::registry;

// The value name under the account's key. Its presence is looked for and later deleted, but its
// content is never copied to the machine's records.
constexpr std::string_view kOldRestoreStateName = "RestoreState";
// 4 MiB, or 4,194,304 bytes, handed to the read as its limit, so a file the user can change does
// not decide how much is loaded.
constexpr std::size_t kOldJournalMaxBytes = 4 * 1024 * 1024;
constexpr std::uint32_t kRegDwordBigEndian = 5;

// Gives the path below HKCU: a name "X" becomes "Software\Korvane\X".
std::string old_subkey(std::string_view name) { return std::string(kOldRecordsSubkey) + "\\" + std::string(name); }

// An absent key and a failed read both give an empty list, so callers cannot tell them apart from
// a key without values.
std::vector<reg::NamedValue> old_values(std::string_view name) {
    const auto key = reg::Key::open(reg::Hive::CurrentUser, old_subkey(name), reg::Access::Read);
    if (!key) return {};
    auto values = key->values();
    return values ? std::move(values).value() : std::vector<reg::NamedValue>{};
}

// The pointer looks into the vector passed in, so it holds only while that vector lives unchanged.
// Null means no value has exactly this name; letter case counts.
const reg::NamedValue* named(const std::vector<reg::NamedValue>& values, const std::string& name) {
    const auto found = std::find_if(values.begin(), values.end(), [&](const reg::NamedValue& v) { return v.name == name; });
    return found == values.end() ? nullptr : &*found;
}

// Any other type or length reads as 0, the same number the migration records when no version was
// kept. The bytes 05 00 00 00 give 5 as a plain DWORD, and 00 00 00 05 give 5 as a big-endian one.
std::uint32_t dword_of(const reg::Value& value) {
    if (value.data.size() != 4) return 0;
    const auto& b = value.data;
    if (value.type == reg::type::kDword) return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24);
    if (value.type == kRegDwordBigEndian) return b[3] | (b[2] << 8) | (b[1] << 16) | (std::uint32_t{b[0]} << 24);
    return 0;
}

// Only presence matters here: a value of any type or text counts.
bool old_restore_state_present() {
    const auto key = reg::Key::open(reg::Hive::CurrentUser, kOldRecordsSubkey, reg::Access::Read);
    return key && key->query_value(kOldRestoreStateName).ok();
}

// Every registry entry the catalogue's entry can write: as it stands and with each of its options.
std::vector<tweaks::RegEntry> every_entry_of(const tweaks::Catalogue& catalogue, const tweaks::RegistryRoots& roots,
                                             const std::string& id) {
    std::vector<tweaks::RegEntry> entries;
    const Json* entry = catalogue.find(id);
    if (entry == nullptr) return entries;
    // The empty option comes first and stands for the entry without a choice, so an entry with two
    // options is resolved three times. Repeated registry entries are kept, since the caller only
    // asks whether one matches.
    std::vector<std::optional<std::string>> options{std::nullopt};
    if (const Json* listed = bridge::find_member(*entry, "options"); listed != nullptr && listed->is_array()) {
        for (const Json& option : *listed) options.push_back(tweaks::entry_text(option, "id"));
    }
    for (const auto& option : options) {
        auto resolved = tweaks::resolve_tweak(catalogue, roots, id, option);
        // One option that does not resolve must not hide the values the others name.
        if (!resolved) continue;
        entries.insert(entries.end(), resolved->def.registry.begin(), resolved->def.registry.end());
    }
    return entries;
}

// The flag separates a file whose bytes were read from one that was merely found; only the first
// kind is removed after the move.
struct OldJournal {
    std::filesystem::path file;
    std::vector<tweaks::journal::Record> records;
    bool readable = false;
};

// Nothing means there is no path or no file. A journal that is not readable means something stands
// there but its bytes could not be taken.
std::optional<OldJournal> old_journal() {
    const auto file = tweaks::journal::old_file_path();
    if (!file) return std::nullopt;
    std::error_code ec;
    // The status is asked of the link itself, not its target, so a link pointing nowhere still
    // counts as found.
    if (!std::filesystem::exists(std::filesystem::symlink_status(*file, ec))) return std::nullopt;
    OldJournal journal{*file, {}, false};
    // Never read through a link; what does not read as a journal is simply not taken.
    const auto bytes = platform::read_unlinked_file(*file, kOldJournalMaxBytes);
    if (!bytes) return journal;
    // Set before parsing: a file that reads but does not parse gives no records and is still
    // removed at the end of the move.
    journal.readable = true;
    if (auto parsed = tweaks::journal::parse(*bytes)) journal.records = std::move(parsed).value();
    return journal;
}

}  // namespace

// Works in a fixed order: read the old places, add the journal records, write the markers, and
// only then delete the old copies. Moving a deletion earlier would lose records when a later step
// returns early.
RecordMigration move_records_from_profile() {
    RecordMigration outcome;
    const auto applied = old_values(tweaks::kAppliedKeyName);
    const auto versions = old_values(tweaks::kAppliedVersionKeyName);
    const auto options = old_values(tweaks::kAppliedOptionKeyName);
    const bool restore_state = old_restore_state_present();
    const auto journal = old_journal();
    outcome.found = !applied.empty() || !versions.empty() || !options.empty() || restore_state || journal.has_value();
    // Tested after the reading, so an unelevated start still reports found as true, with moved
    // false.
    if (!outcome.found || !services::maintenance::machine_policy_keys_writable()) return outcome;

    const auto in_use = tweaks::catalogue_in_use();
    const auto roots = tweaks::registry_roots();
    const tweaks::Catalogue& catalogue = in_use->catalogue;
    // Taken once, before the first marker is written, so it holds what the machine had recorded
    // before this move.
    const std::vector<std::string> already = tweaks::applied_tweak_ids();

    // The journal first: when it cannot be kept, nothing is removed and the next start tries again.
    if (journal && !journal->records.empty()) {
        const auto sid = platform::current_user_sid();
        std::vector<tweaks::journal::Record> kept;
        // Copied, because the journal is const and the user field is filled in before the record
        // is kept.
        for (tweaks::journal::Record record : journal->records) {
            // An id the catalogue does not know gives no entries, so its record matches nothing
            // and is dropped.
            const auto entries = every_entry_of(catalogue, *roots, record.tweak_id);
            const bool named = std::any_of(entries.begin(), entries.end(), [&](const tweaks::RegEntry& entry) {
                return tweaks::journal::same_value(record, entry);
            });
            const auto place = tweaks::parse_registry_path(record.path);
            const bool user_value = place && place->hive == reg::Hive::CurrentUser;
            // A per-user value needs the account's SID to say whose it is; without one the record
            // is dropped, while records of other hives can still be kept.
            if (!named || (user_value && !sid)) {
                ++outcome.dropped;
                continue;
            }
            record.user = user_value ? sid : std::nullopt;
            kept.push_back(std::move(record));
        }
        auto added = tweaks::journal::add_records(kept);
        // Returns with moved still false, before a marker is written or an old record is removed.
        if (!added) return outcome;
        outcome.journal_records = *added;
    }

    for (const reg::NamedValue& marker : applied) {
        const std::string& id = marker.name;
        // A deprecated entry's marker would start its automatic restore, a write nobody asked
        // for, on the word of a key the user's programs can change: it is not taken.
        const Json* entry = catalogue.find(id);
        // The type test turns away markers with a type number above REG_QWORD, which is 11.
        if (entry == nullptr || tweaks::deprecated_for_restore(*entry) || marker.value.type > reg::type::kQword) {
            ++outcome.dropped;
            continue;
        }
        // Such a marker counts as neither moved nor dropped, yet its old copy goes with the rest
        // below.
        if (std::find(already.begin(), already.end(), id) != already.end()) continue;  // the machine's record stands
        std::optional<std::string> option;
        // An option stored as anything but a string is treated as if none had been recorded.
        if (const reg::NamedValue* chosen = named(options, id);
            chosen != nullptr && (chosen->value.type == reg::type::kSz || chosen->value.type == reg::type::kExpandSz)) {
            option = platform::reg_sz_text(chosen->value.data);
        }
        auto resolved = tweaks::resolve_tweak(catalogue, *roots, id, option);
        if (!resolved && option) {
            option.reset();  // an option the entry does not have is not taken
            resolved = tweaks::resolve_tweak(catalogue, *roots, id, std::nullopt);
        }
        // Reached with a failure only when the entry does not resolve without an option either.
        if (!resolved) {
            ++outcome.dropped;
            continue;
        }
        const reg::NamedValue* version = named(versions, id);
        // The scope follows from what the resolved definition changes, not from where the old
        // marker stood.
        const auto scope = tweaks::changes_user_settings(resolved->def) ? tweaks::AppliedScope::User : tweaks::AppliedScope::Machine;
        tweaks::record_applied(id, scope, version != nullptr ? dword_of(version->value) : 0, option);
        ++outcome.markers;
    }

    // Deletes these three subkeys whole, including the markers not taken. The parent key stays,
    // which is why the restore state is removed separately as a single value.
    for (std::string_view name : {tweaks::kAppliedKeyName, tweaks::kAppliedVersionKeyName, tweaks::kAppliedOptionKeyName}) {
        (void)reg::delete_key_tree(reg::Hive::CurrentUser, old_subkey(name));
    }
    if (restore_state) {
        if (auto key = reg::Key::open(reg::Hive::CurrentUser, kOldRecordsSubkey, reg::Access::Write)) {
            (void)key->delete_value(kOldRestoreStateName);
        }
    }
    // A file that could not be read is left where it is.
    if (journal && journal->readable) {
        std::error_code ignored;
        std::filesystem::remove(journal->file, ignored);
    }
    outcome.moved = true;
    (void)activity_log::append_log({"Korvane's records moved from this account's profile to the machine's: " +
                                    std::to_string(outcome.markers) + " applied, " +
                                    std::to_string(outcome.journal_records) + " journal records; " +
                                    std::to_string(outcome.dropped) + " not taken" +
                                    (restore_state ? "; the restore-point record is not carried over" : "")});
    return outcome;
}

}  // namespace korvane::services::tweak_workflow
