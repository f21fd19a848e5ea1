// No OS code: the change journal. Before apply changes a registry value, the value as it was
// (its type and exact bytes, or that it was absent) is written to
// %APPDATA%\Korvane\change-journal.json, beside the activity log, so that the user's own value can
// be put back later, not only the definition's OriginalValue.
//
//   {"format": "korvane-change-journal", "version": 1,
//    "records": [{"tweak": id, "path": as the definition gives it, "name": value name,
//                 "type": REG_* code or null, "data": base64 of the bytes or null,
//                 "recorded_at": "2026-12-16T07:30:00Z"}, ...]}
//
// type and data are both null when the value did not exist. The file is replaced atomically
// (written beside, flushed, renamed over), so a crash leaves the previous journal or the new
// one. A file that does not read as exactly this is set aside under a new name, never emptied.
#pragma once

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
// A damaged journal is renamed to change-journal.damaged-<UTC time>.json (with -2, -3, ... when
// that name is taken).
inline constexpr std::string_view kDamagedPrefix = "change-journal.damaged-";

struct Record {
    std::string tweak_id;
    std::string path;  // as the definition gives it
    std::string name;
    std::optional<platform::registry::Value> previous;  // nothing: the value was absent
    std::string recorded_at;                             // ISO-8601 UTC, to the second

    bool operator==(const Record&) const = default;
};

// Every record, oldest first. A missing file is an empty journal. A file that cannot be read at
// all (held open, access refused) is a failure; one that is damaged is set aside (with a line in
// the activity log) and reads as empty.
Result<std::vector<Record>, std::string> load();

// The records of one tweak, in file order.
Result<std::vector<Record>, std::string> records_of(const std::string& tweak_id);

// Write-ahead step of apply: reads the current value of every registry entry of the definition
// that the journal does not hold yet for this tweak (the first record of a value wins, so applying
// again never records our own value as the user's), and makes the journal durable with them before
// returning. One file write per call, none when nothing is new. Fails, before any registry write,
// when a value cannot be read or the journal cannot be written.
Result<void, std::string> record_before_apply(const std::string& tweak_id, const TweakDef& def);

// Drops the records of the tweak (after it was undone or restored).
Result<void, std::string> forget(const std::string& tweak_id);

// Whether a record and an entry name the same registry value (hive, key and value name; letter
// case does not count, as in the registry).
bool same_value(const Record& record, const RegEntry& entry);

// get_change_journal's answer: the records of the tweaks in `applied_ids`, in file order, each
// {"tweakId", "path", "name", "previousType": "REG_DWORD"... or null, "previous": the value as
// text or null, "recordedAt"}; null means the value was absent before the tweak.
Json applied_records_json(const std::vector<Record>& records, const std::vector<std::string>& applied_ids);

// The journal file's path; nothing when the roaming folder cannot be named or created.
std::optional<std::filesystem::path> file_path();

// The reader, exposed for tests: the records, or why the bytes are not a journal.
Result<std::vector<Record>, std::string> parse(std::string_view bytes);
std::string serialise(const std::vector<Record>& records);

}  // namespace korvane::tweaks::journal
