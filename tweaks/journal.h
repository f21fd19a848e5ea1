// No OS code: the change journal. Before apply changes a registry value, the value as it was
// (its type and exact bytes, or that it was absent) is written to change-journal.json in the
// machine's data folder (%ProgramData%\Korvane: administrators write it, users read it), so that
// the user's own value can be put back later, not only the definition's OriginalValue.
//
//   {"format": "korvane-change-journal", "version": 2,
//    "records": [{"tweak": id, "path": as the definition gives it, "name": value name,
//                 "type": REG_* code or null, "data": base64 of the bytes or null,
//                 "user": the SID whose hive an HKCU value was, else null,
//                 "recorded_at": "2026-12-16T07:30:00Z",
//                 "created_keys": how many keys at the end of the value's key path apply made}, ...]}
//
// type and data are both null when the value did not exist. "created_keys" is 2 for a value under
// "HKLM:\SOFTWARE\Policies\Vendor\Game" when neither Vendor nor Game was there, so that putting
// the value back as absent can take away again the keys apply left empty; it is left out when it
// is 0 (the value's key was there), as in the records written before it was kept. Version 1 (the
// journal that lived in the user's %APPDATA%\Korvane, without "user") is still read, for moving
// it here once. The file is replaced atomically (written beside, flushed, renamed over), so a
// crash leaves the previous journal or the new one. A file that does not read as exactly this is
// set aside under a new name, never emptied.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/bridge/json.h"
#include "platform/registry.h"
#include "platform/result.h"
#include "tweaks/records.h"

namespace korvane::tweaks::journal {

inline constexpr std::string_view kFileName = "change-journal.json";
// A damaged journal (or a file of more than 16 MiB in its place) is renamed
// to change-journal.damaged-<UTC time>-<16 random hex digits>.json, a name taken only when free.
inline constexpr std::string_view kDamagedPrefix = "change-journal.damaged-";

struct Record {
    std::string tweak_id;
    std::string path;  // as the definition gives it
    std::string name;
    std::optional<platform::registry::Value> previous;  // nothing: the value was absent
    std::string recorded_at;                             // ISO-8601 UTC, to the second
    // The SID of the account whose hive an HKCU value was; nothing for other hives (and for the
    // records of a version-1 journal, which never said).
    std::optional<std::string> user = std::nullopt;
    // How many keys at the end of the value's key path did not exist when the record was made, or
    // were made by the apply of a value another record holds (so that whichever of the two is put
    // back last takes the key away): the value's own key, then its parent, and so on. 0: none.
    std::uint32_t created_keys = 0;

    bool operator==(const Record&) const = default;
};

// Whether the record may steer a write by this process: a value outside HKCU, or an HKCU value
// of the account this process runs as.
bool belongs_to_current_user(const Record& record);

// Every record, oldest first. A missing file (or data folder) is an empty journal. A file that
// cannot be read at all (held open, access refused) is a failure; one that is damaged is set
// aside (with a line in the activity log) and reads as empty.
Result<std::vector<Record>, std::string> load();

// The records of one tweak that belong to the current user (belongs_to_current_user), in file order.
Result<std::vector<Record>, std::string> records_of(const std::string& tweak_id);

// Write-ahead step of apply: reads the current value of every registry entry of the definition
// and makes the journal durable with it before returning. While the tweak is recorded applied
// (`applied`), a value the journal already holds keeps its record (the first record wins, so
// applying again never records our own value as the user's). Otherwise the tweak's earlier
// records are stale: each is kept only while its value still holds what this definition writes
// (a failed apply left it so), else the value as it stands now replaces it; records of values the
// definition no longer names are dropped. One file write per call, none when nothing changes.
// Fails, before any registry write, when a value cannot be read or the journal cannot be written.
Result<void, std::string> record_before_apply(const std::string& tweak_id, const TweakDef& def, bool applied);

// The record among `records` of the value the entry names, or null.
const Record* record_of(const std::vector<Record>& records, const RegEntry& entry);

// After the record's value was deleted again (it was absent before apply): removes the keys apply
// created for it along the entry's path, deepest first, each only while it holds nothing, never
// one that was there before. A key that cannot be removed is said in the activity log; the values
// are back by then, so nothing fails.
void remove_created_keys(const Record& record, const RegEntry& entry);

// Drops the records of the tweak that belong to the current user (after it was undone or
// restored); other accounts' HKCU records stay theirs.
Result<void, std::string> forget(const std::string& tweak_id);

// Adds records found elsewhere (the old per-user journal) that the journal does not hold yet for
// their tweak, value and account; answers how many were added.
Result<std::size_t, std::string> add_records(const std::vector<Record>& records);

// Whether a record and an entry name the same registry value (hive, key and value name; letter
// case does not count, as in the registry).
bool same_value(const Record& record, const RegEntry& entry);

// get_change_journal's answer: the current user's records of the tweaks in `applied_ids`, in file order, each
// {"tweakId", "path", "name", "previousType": "REG_DWORD"... or null, "previous": the value as
// text or null, "recordedAt"}; null means the value was absent before the tweak.
Json applied_records_json(const std::vector<Record>& records, const std::vector<std::string>& applied_ids);

// The journal file's path in the machine's data folder, made when missing (an elevated process
// only), or why it cannot be had.
Result<std::filesystem::path, std::string> file_path();

// Where the journal lived before: %APPDATA%\Korvane\change-journal.json of the account this
// process runs as; nothing when the roaming folder cannot be named. Nothing is created.
std::optional<std::filesystem::path> old_file_path();

// The reader, exposed for tests: the records, or why the bytes are not a journal.
Result<std::vector<Record>, std::string> parse(std::string_view bytes);
std::string serialise(const std::vector<Record>& records);

}  // namespace korvane::tweaks::journal
