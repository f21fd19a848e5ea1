// No OS code: many tweaks applied or undone in one run, with "tweak-progress" events.
#pragma once

#include <string>
#include <vector>

#include "core/bridge/event_sink.h"
#include "tweaks/records.h"

namespace korvane::tweaks {

enum class BatchMode { Apply, Undo };

inline constexpr std::string_view kExplorerRestartId = "__explorer_restart__";

// Runs the items in order on the calling thread, going on after failures. With two or more items
// the Explorer restarts of items that declare one are deferred, and Explorer is restarted once at
// the end if any item succeeded. Answers [[id, error or null], ...].
Json run_batch(const std::vector<BatchItem>& items, BatchMode mode, bridge::EventSink& events);

// The answer when the worker running the batch died: one [id, "<Apply|Undo> worker failed: " +
// reason] per item, in item order.
Json batch_worker_failure(const std::vector<BatchItem>& items, BatchMode mode, const std::string& reason);

}  // namespace korvane::tweaks
