// No OS code: batch runs.
#include "tweaks/batch.h"

#include <algorithm>

#include "tweaks/tweak_procedures.h"

namespace korvane::tweaks {
namespace {

Json progress(std::string_view id, std::size_t index, std::size_t total, std::string_view status,
              const std::optional<std::string>& error) {
    return Json{{"id", id}, {"index", index}, {"total", total}, {"status", status},
                {"error", error ? Json(*error) : Json(nullptr)}};
}

// A progress event that cannot be delivered must not disturb the batch.
void send_progress(bridge::EventSink& events, const Json& payload) {
    try {
        events.emit("tweak-progress", payload);
    } catch (...) {
    }
}

Json outcome(std::string_view id, const std::optional<std::string>& error) {
    return Json::array({id, error ? Json(*error) : Json(nullptr)});
}

}  // namespace

Json run_batch(const std::vector<BatchItem>& items, BatchMode mode, bridge::EventSink& events) {
    const std::size_t total = items.size();
    const bool defer = total >= 2;
    const ExplorerRestart restart = defer ? ExplorerRestart::DeferredToBatch : ExplorerRestart::AfterScript;
    const bool restart_wanted =
        defer && std::any_of(items.begin(), items.end(), [](const BatchItem& item) { return item.def.needs_explorer_restart; });
    const std::string_view start_status = mode == BatchMode::Apply ? "applying" : "undoing";

    Json answer = Json::array();
    bool any_succeeded = false;
    // The first restart that a single item's script asked for and that did not happen.
    std::optional<std::string> item_restart_failure;
    for (std::size_t index = 0; index < total; ++index) {
        const BatchItem& item = items[index];
        send_progress(events, progress(item.id, index, total, start_status, std::nullopt));
        const auto result = mode == BatchMode::Apply ? apply_tweak(item.id, item.def, restart, item.option)
                                                     : undo_tweak(item.id, item.def, restart);
        const std::optional<std::string> error = result ? std::nullopt : std::optional(result.error());
        any_succeeded = any_succeeded || result.ok();
        if (result && result->explorer_not_restarted && !item_restart_failure) {
            item_restart_failure = result->explorer_not_restarted;
        }
        send_progress(events, progress(item.id, index, total, error ? "error" : "done", error));
        answer.push_back(outcome(item.id, error));
    }

    if (restart_wanted && any_succeeded) {
        send_progress(events, progress(kExplorerRestartId, total, total + 1, start_status, std::nullopt));
        // The core restarts Explorer itself: for this session only, coming back unelevated.
        const auto restarted = restart_explorer();
        const std::optional<std::string> error = restarted ? std::nullopt : std::optional(restarted.error());
        send_progress(events, progress(kExplorerRestartId, total, total + 1, error ? "error" : "done", error));
        if (error) answer.push_back(outcome(kExplorerRestartId, error));
        if (error) return answer;
    }
    // An item whose script restarted Explorer itself and failed to: its tweak stands, and the
    // restart is reported as the final one is.
    if (item_restart_failure) answer.push_back(outcome(kExplorerRestartId, item_restart_failure));
    return answer;
}

Json batch_worker_failure(const std::vector<BatchItem>& items, BatchMode mode, const std::string& reason) {
    const std::string text = (mode == BatchMode::Apply ? "Apply worker failed: " : "Undo worker failed: ") + reason;
    Json answer = Json::array();
    for (const BatchItem& item : items) answer.push_back(outcome(item.id, text));
    return answer;
}

}  // namespace korvane::tweaks
