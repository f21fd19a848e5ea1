// No OS code: the restore point before the first batch, and its one record.
#include "services/tweak_workflow/restore_point_step.h"

#include "core/bridge/json_reader.h"
#include "core/powershell/runner.h"
#include "platform/registry.h"
#include "platform/utf16.h"
#include "services/maintenance/elevation.h"
#include "services/restore_points/listing.h"
#include "services/restore_points/listing_run.h"
#include "services/restore_points/scripts.h"
#include "services/tweak_workflow/activity.h"
#include "tweaks/registry_path.h"
#include "tweaks/registry_writer.h"

namespace korvane::services::tweak_workflow {
namespace {

namespace reg = platform::registry;

// Three minutes, for the creation script alone; the listings before and after it have their own
// limit.
constexpr std::uint64_t kRestorePointCreateTimeoutSecs = 180;
// The listing rejects an empty list with one of these rather than answering an empty array; the
// first says no more than that the list is empty.
constexpr std::string_view kNoRestorePointsListed = "No restore points returned.";

// The listed_numbers of a listing, or nothing when it failed for a reason other than being empty.
std::optional<std::set<std::uint64_t>> listed_numbers(const Listing& listing) {
    // Keeps "no points" apart from "not known". An empty set makes every later point new, while
    // nothing at all means no comparison is possible.
    if (const auto* points = std::get_if<std::set<std::uint64_t>>(&listing)) return *points;
    const std::string& error = std::get<std::string>(listing);
    if (error.starts_with(kNoRestorePointsListed) || error.starts_with(services::restore_points::kPowerShellErrorPrefix)) {
        return std::set<std::uint64_t>{};
    }
    return std::nullopt;
}

// Text of nothing but blanks gives an empty string, which compare_listings takes as no output. For
// "\r\nOK\r\n" the first kept index is 2 and the last 3, so two characters are copied.
std::string without_outer_space(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// A failed run and a rejected listing both come back as text in the Listing, so the caller can use
// it as the reason.
Listing list_restore_points_now() {
    auto outcome = services::restore_points::run_listing_script(services::restore_points::kListScript, services::restore_points::kListingTimeLimit);
    if (!outcome) return std::move(outcome).error();
    const Reply listing = services::restore_points::read_restore_point_listing(outcome->stdout_bytes, outcome->stderr_bytes);
    if (!listing) return listing.error();
    std::set<std::uint64_t> points;
    for (const Json& point : *listing) {
        // A point without an unsigned number is passed over, since it could not be compared with
        // the other listing.
        if (const Json* number = bridge::find_member(point, "sequence_number"); number && number->is_number_unsigned()) {
            points.insert(number->get<std::uint64_t>());
        }
    }
    return points;
}

// An exception from the event sink is swallowed, so a page that cannot be told does not stop the
// restore point from being made or recorded.
void send_restore_event(bridge::EventSink& events, std::string_view status, const std::optional<std::string>& reason) {
    try {
        events.emit(kRestorePointEvent, Json{{"status", status}, {"reason", reason ? Json(*reason) : Json(nullptr)}});
    } catch (...) {
    }
}

}  // namespace

// Any failure on the way, or any text other than "created", answers false. The word must stay the
// one record_restore_point writes.
bool restore_point_recorded() {
    const auto target = tweaks::parse_registry_path(kKorvaneKeyPath);
    if (!target) return false;
    const auto key = reg::Key::open(target->hive, target->subkey, reg::Access::Read);
    if (!key) return false;
    const auto value = key->query_value(kRestoreStateName);
    return value && (value->type == reg::type::kSz || value->type == reg::type::kExpandSz) &&
           platform::reg_sz_text(value->data) == "created";
}

// The result is dropped: a failed write does not change the outcome already reached, it only
// leaves the point unrecorded.
void record_restore_point() {
    (void)tweaks::set_registry_value(kKorvaneKeyPath, kRestoreStateName, "created", "String");
}

// These words go out in events and JSON, and outcome_line matches them when reading an outcome
// back, so both directions depend on this one table.
std::string_view status_word(RestorePointStatus status) {
    switch (status) {
        case RestorePointStatus::Recorded: return "recorded";
        case RestorePointStatus::Made: return "made";
        case RestorePointStatus::NotMade: return "not_made";
        case RestorePointStatus::Failed: return "failed";
        case RestorePointStatus::NotElevated: return "not_elevated";
        case RestorePointStatus::Skipped: return "skipped";
    }
    // Reached only by a value outside the enumeration.
    return "failed";
}

// The reason is written as null when there is none, so both members are present in each answer.
Json outcome_json(const RestorePointOutcome& outcome) {
    return Json{{"status", status_word(outcome.status)},
                {"reason", outcome.reason ? Json(*outcome.reason) : Json(nullptr)}};
}

RestorePointSystem system_restore_points() {
    return RestorePointSystem{
        [] { return services::maintenance::machine_policy_keys_writable(); },
        []() -> Result<std::string, std::string> {
            return powershell::run_script(services::restore_points::kCreateScript, "restore_point", kRestorePointCreateTimeoutSecs);
        },
        list_restore_points_now};
}

// Compares numbers, not counts: with {3, 4} before and {4, 5} after, both lists hold two points,
// yet 5 is new and the answer is Made. A point that vanished in between has no effect.
RestorePointOutcome compare_listings(const Listing& before, const Listing& after, std::string_view output) {
    const auto earlier = listed_numbers(before);
    // Both listings must be known. Without the earlier one, no point in the later one can be
    // called new.
    if (const auto* points = std::get_if<std::set<std::uint64_t>>(&after); earlier && points) {
        for (const std::uint64_t point : *points) {
            if (!earlier->contains(point)) return {RestorePointStatus::Made, std::nullopt};
        }
    }
    // From here on the reasons are tried in order, what the script printed coming first.
    if (std::string printed = without_outer_space(output); !printed.empty()) return {RestorePointStatus::NotMade, std::move(printed)};
    // The message for an empty list is left out, because it adds nothing to the fact that no point
    // was made.
    if (const auto* error = std::get_if<std::string>(&after); error && !error->starts_with(kNoRestorePointsListed)) {
        return {RestorePointStatus::NotMade, *error};
    }
    // An error that listed_numbers took as an empty list does not come here, since that listing
    // was usable.
    if (const auto* error = std::get_if<std::string>(&before); error && !earlier) {
        return {RestorePointStatus::NotMade, "The restore points could not be listed before: " + *error};
    }
    // With no reason, outcome_line puts its general sentence in place.
    return {RestorePointStatus::NotMade, std::nullopt};
}

std::string outcome_line(const RestorePointOutcome& outcome) {
    switch (outcome.status) {
        case RestorePointStatus::Made: return "✓ Restore point created";
        case RestorePointStatus::NotElevated: return "⚠ Restore point skipped — run Korvane as Administrator to enable this";
        case RestorePointStatus::Failed: return "⚠ Restore point failed — run as Administrator and try again";
        case RestorePointStatus::NotMade:
            return "⚠ No restore point was made — " + outcome.reason.value_or("Windows added no restore point to its list.");
        case RestorePointStatus::Recorded:
        case RestorePointStatus::Skipped: break;
    }
    return {};
}

// Starts from Recorded, whose line is empty, so "recorded", "skipped" and an unknown word all give
// no line. {"status": "not_made", "reason": null} becomes NotMade without a reason and gets the
// general sentence.
std::string outcome_line(const Json& outcome) {
    const Json* word = bridge::find_member(outcome, "status");
    if (word == nullptr || !word->is_string()) return {};
    const Json* reason = bridge::find_member(outcome, "reason");
    RestorePointOutcome read{RestorePointStatus::Recorded,
                             reason != nullptr && reason->is_string() ? std::optional(reason->get<std::string>()) : std::nullopt};
    for (const auto status : {RestorePointStatus::Made, RestorePointStatus::NotMade, RestorePointStatus::Failed,
                              RestorePointStatus::NotElevated}) {
        if (status_word(status) == word->get<std::string>()) read.status = status;
    }
    return outcome_line(read);
}

// Sends two events on each normal run, "creating" and then the outcome, also when the process is
// not elevated.
RestorePointOutcome make_restore_point(bridge::EventSink& events, const RestorePointSystem& system) {
    (void)log_activity(events, {"Creating restore point…"});
    send_restore_event(events, "creating", std::nullopt);
    // This outcome stands unless the elevation test passes, in which case one of the branches
    // below replaces it.
    RestorePointOutcome outcome{RestorePointStatus::NotElevated, std::nullopt};
    if (system.elevated()) {
        // Must be read before the creation, or the new point would be in both listings and never
        // count as new.
        const Listing before = system.list();
        auto created = system.create();
        if (!created) {
            outcome = {RestorePointStatus::Failed, created.error()};
        } else {
            outcome = compare_listings(before, system.list(), *created);
            // Recorded for Made alone, so an attempt that added no point does not pass for a
            // finished one later.
            if (outcome.status == RestorePointStatus::Made) record_restore_point();
        }
    }
    (void)log_activity(events, {outcome_line(outcome)});
    send_restore_event(events, status_word(outcome.status), outcome.reason);
    return outcome;
}

}  // namespace korvane::services::tweak_workflow
