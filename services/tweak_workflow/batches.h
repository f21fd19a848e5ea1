// No OS code: the batch apply and the batch undo as every client runs them. The caller names
// tweaks and options; the core orders them, leaves out (and names) what this PC cannot take,
// makes the restore point before the first batch, runs the batch, writes the activity log and
// answers:
//   {"outcome": "done" | "nothing" | "stopped", "results": [[id, error or null], ...],
//    "skipped": [{"id", "reason"}], "applied": n, "failed": n,
//    "restore_point": null or {"status", "reason"}, "log_error": null or text}
#pragma once

#include <vector>

#include "core/bridge/event_sink.h"
#include "core/bridge/json.h"
#include "services/tweak_workflow/restore_point_step.h"
#include "tweaks/catalogue.h"
#include "tweaks/records.h"

namespace korvane::services::tweak_workflow {

// "make": a restore point before the batch when none was made before; when Windows makes none,
// the batch stops there ("stopped") so that the user can choose. "skip": no attempt (the user
// chose to go on without one).
enum class RestorePointPolicy { Make, Skip };

Json apply_selection(const std::vector<tweaks::TweakChoice>& choices, RestorePointPolicy policy,
                     bridge::EventSink& events, const RestorePointSystem& system, const tweaks::MachineFacts& facts);

Json undo_selection(const std::vector<tweaks::TweakChoice>& choices, bridge::EventSink& events);

// What a batch would run, without running anything (a dry run):
//   {"outcome": "planned", "planned": [{"id", "option"}], "skipped": [{"id", "reason"}]}
Json plan_apply_selection(const std::vector<tweaks::TweakChoice>& choices, const tweaks::MachineFacts& facts);
Json plan_undo_selection(const std::vector<tweaks::TweakChoice>& choices);

// The answer when the worker running a batch died: every named tweak failed with
// "<Apply|Undo> worker failed: " + reason.
Json batch_worker_failure(const std::vector<tweaks::TweakChoice>& choices, bool apply, const std::string& reason);

}  // namespace korvane::services::tweak_workflow
