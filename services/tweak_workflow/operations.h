// No OS code: one tweak at a time, and the launch's questions about the applied tweaks, each
// resolved through the catalogue in use from the ids the caller names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/bridge/event_sink.h"
#include "core/bridge/json.h"
#include "tweaks/records.h"

namespace korvane::services::tweak_workflow {

// "apply_tweak": "→ NAME", then "✓ NAME" or "✗ NAME: Failed to apply" in the log; answers
// "ID: applied" or the error text. A tweak the catalogue cannot resolve is refused before
// anything runs or is logged.
Reply apply_one(bridge::EventSink& events, const std::string& id, const std::optional<std::string>& option);
// "undo_tweak": "↩ NAME", then "✓ Undone: NAME" or "✗ NAME: Failed to undo"; "ID: undone".
Reply undo_one(bridge::EventSink& events, const std::string& id);
// "restore_previous_values": "↩ NAME (previous values)", then "✓ Previous values restored: NAME"
// or "✗ NAME: Failed to restore previous values"; "ID: restored".
Reply restore_previous_one(bridge::EventSink& events, const std::string& id);

// Undoes every applied tweak whose entry is deprecated and marked for automatic restore, putting
// back only the values that still hold what the tweak set, and logs each outcome; answers
// [{"id", "error", "left_alone": the values changed since, left as they are}] for the undone ones.
Json restore_deprecated(bridge::EventSink& events);

// The ids, among those named, applied under an older definition version than the catalogue's.
std::vector<std::string> stale_ids(const std::vector<tweaks::TweakChoice>& choices);

// check_drift over the named tweaks, each with the option named, else the one it was applied
// with. Ids the catalogue cannot resolve are left out. With `log_changes` (the launch's check),
// "⚠ Changed back by Windows: NAME" is logged for each tweak with a changed value.
Json drift(const std::vector<tweaks::TweakChoice>& choices, bridge::EventSink& events, bool log_changes);

// launch_scan: the launch's questions in one answer, asked in the order the page used to ask them
// one call at a time. Restores the deprecated tweaks first (as restore_deprecated); then
// {"applied": the ids still recorded applied, "options": {id: option recorded} for those,
// "deprecated": restore_deprecated's records, "stale": the applied ids, deprecated ones aside,
// applied under an older definition version, "drift": drift's reports, logged, for the rest,
// each held to its recorded option}.
Json launch_scan(bridge::EventSink& events);

// preview_tweaks: each named tweak's preview with its apply script's text; refused as a whole
// when one cannot be resolved.
Reply preview(const std::vector<tweaks::TweakChoice>& choices);

// get_catalogue: {"version", "source", "tweaks": the offered entries}.
Json catalogue_answer();

}  // namespace korvane::services::tweak_workflow
