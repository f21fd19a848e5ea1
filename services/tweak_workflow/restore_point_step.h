// No OS code: the restore point before the first batch. Creating one can succeed without Windows
// making one (System Restore off by policy, a point made too recently), so the listing from
// before the creation is compared with the one after it. Whether one was made is kept once, for
// every client and every account, where only administrators write:
//   HKLM\SOFTWARE\Korvane  RestoreState = REG_SZ "created"
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "core/bridge/event_sink.h"
#include "core/bridge/json.h"
#include "platform/result.h"

namespace korvane::services::tweak_workflow {

inline constexpr std::string_view kKorvaneKeyPath = "HKLM\\SOFTWARE\\Korvane";
inline constexpr std::string_view kRestoreStateName = "RestoreState";
inline constexpr std::string_view kRestorePointEvent = "restore-point";

bool restore_point_recorded();
void record_restore_point();

enum class RestorePointStatus { Recorded, Made, NotMade, Failed, NotElevated, Skipped };

struct RestorePointOutcome {
    RestorePointStatus status;
    std::optional<std::string> reason;  // NotMade: what Windows said, when known; Failed: the error
};

std::string_view status_word(RestorePointStatus status);  // "recorded", "made", "not_made", ...
Json outcome_json(const RestorePointOutcome& outcome);   // {"status", "reason"}

// A listing as read: the sequence numbers of its points, or why it could not be read.
using Listing = std::variant<std::set<std::uint64_t>, std::string>;

// What the step asks of the system; tests put their own in place.
struct RestorePointSystem {
    std::function<bool()> elevated;
    std::function<Result<std::string, std::string>()> create;  // the creation script's output
    std::function<Listing()> list;
};
RestorePointSystem system_restore_points();

// Made when the listing after holds a point the one before did not; otherwise the reason is what
// the creation printed, or why the listing after (or before) failed, when either is known.
RestorePointOutcome compare_listings(const Listing& before, const Listing& after, std::string_view output);

// Logs "Creating restore point…", sends "restore-point" {"status": "creating"}, makes the point
// (when elevated), records it when Windows listed a new one, logs the outcome and sends it.
RestorePointOutcome make_restore_point(bridge::EventSink& events, const RestorePointSystem& system);

// The log line of an outcome ("✓ Restore point created", ...); empty for "recorded" and "skipped".
std::string outcome_line(const RestorePointOutcome& outcome);
// The same for an outcome as outcome_json wrote it; empty when it is not one.
std::string outcome_line(const Json& outcome);

}  // namespace korvane::services::tweak_workflow
