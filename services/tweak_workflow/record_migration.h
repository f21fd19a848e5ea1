// No OS code: moving Korvane's records out of the places where they used to live, the signed-in
// account's own HKCU\Software\Korvane and %APPDATA%\Korvane\change-journal.json (which any program
// of that user may change), into the machine's (HKLM\SOFTWARE\Korvane, %ProgramData%\Korvane).
#pragma once

#include <cstddef>
#include <string_view>

namespace korvane::services::tweak_workflow {

inline constexpr std::string_view kOldRecordsSubkey = "Software\\Korvane";

struct RecordMigration {
    bool found = false;  // anything was in the old places
    bool moved = false;  // and it was taken (false: not elevated, or the journal could not be kept)
    std::size_t markers = 0;         // applied markers moved
    std::size_t journal_records = 0; // journal records moved
    std::size_t dropped = 0;         // markers and records not moved: not trustworthy enough
};

// Called once at start-up, after the catalogue in use is settled. A user-writable record is
// taken only as far as it can be checked: markers (with their version and option) only for ids
// of the catalogue in use that are not deprecated for automatic restore (such a marker would start
// a write by itself), each under the machine's keys or the account's own by what the tweak
// changes; journal records only of values that the tweak's definition (any of its options) names,
// the HKCU ones as this account's; the restore-point record not at all (a claim that cannot be
// checked; at worst one more restore point is made). What was taken, and what was not, is then
// removed from the old places, with one activity-log line. An unelevated process moves and
// removes nothing: the old records stay for an elevated start.
RecordMigration move_records_from_profile();

}  // namespace korvane::services::tweak_workflow
