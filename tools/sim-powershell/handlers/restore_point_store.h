// Simulated host only: the simulated machine's System Restore, kept beside its registry.
//
// <sim root>/RestorePoints/<n>.sqlite3  a copy of registry.sqlite3 as it was when point n was made
// <sim root>/RestorePoints/index.json   [{"seq": n, "description": "...", "creation_time": "..."}, ...]
//                                       in creation order; creation_time in the WMI date-time form
//                                       Windows reports, e.g. "20260515103045.123456-000"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::sim_powershell {

struct StoredRestorePoint {
    std::uint32_t seq = 0;
    std::string description;
    std::string creation_time;
};

// The points in creation order; none when the index is missing or unreadable.
std::vector<StoredRestorePoint> stored_restore_points();

// Copies the live registry into a new point with the next sequence number and records it.
// Nullopt (and nothing recorded) when the copy fails.
std::optional<StoredRestorePoint> make_restore_point(const std::string& description);

// Puts point `seq`'s copy back into the live registry, through SQLite's backup so that every
// open connection (the core's among them) sees the restored keys at once. False when there is
// no such point or the copy fails.
bool restore_registry(std::uint32_t seq);

}  // namespace korvane::sim_powershell
