// No OS code: batch apply and batch undo around the tweak engine's batch run.
#include "services/tweak_workflow/batches.h"

#include <algorithm>
#include <set>

#include "services/tweak_workflow/activity.h"
#include "tweaks/applied_state.h"
#include "tweaks/batch.h"
#include "tweaks/catalogue_in_use.h"
#include "tweaks/resolve.h"

namespace korvane::services::tweak_workflow {
namespace {

// Turns a caller's selection of tweaks into a plan, runs the plan as one batch and answers with a
// JSON summary. Planning sorts each distinct id into tweaks to run or into skipped ids with a
// reason, and the preview functions stop there and return the plan. Applying first settles the
// restore point, then logs, runs the batch and logs each result; undoing does the same without a
// restore point. The run and its preview share one planning function, so both apply the same
// checks. A failed log write is reported in the answer but never stops the batch.
struct BatchPlan {
    std::vector<tweaks::ResolvedTweak> tweaks;
    Json skipped = Json::array();

    void skip(const std::string& id, const std::string& reason) { skipped.push_back(Json{{"id", id}, {"reason", reason}}); }
};

// Each result is a pair of tweak id and error, with null for success. The counts come from these
// pairs: three results with one error give applied 2 and failed 1. Skipped tweaks are in neither
// count.
Json batch_answer(std::string_view outcome, Json results, Json skipped, Json restore_point,
            const std::optional<std::string>& log_error) {
    std::size_t failed = 0;
    for (const Json& pair : results) {
        if (!pair[1].is_null()) ++failed;
    }
    // Taken before results is moved into the answer, since its size could not be relied on
    // afterwards.
    const std::size_t total = results.size();
    return Json{{"outcome", outcome},
                {"results", std::move(results)},
                {"skipped", std::move(skipped)},
                {"applied", total - failed},
                {"failed", failed},
                {"restore_point", std::move(restore_point)},
                {"log_error", log_error ? Json(*log_error) : Json(nullptr)}};
}

// Keeps the plan's order, so tweaks that plan_apply moved to the front are also handed to the
// batch run first.
std::vector<tweaks::BatchItem> batch_items(const std::vector<tweaks::ResolvedTweak>& planned) {
    std::vector<tweaks::BatchItem> items;
    items.reserve(planned.size());
    for (const auto& tweak : planned) items.push_back({tweak.id, tweak.def, tweak.option});
    return items;
}

// Keeps the first error of a run of log writes.
void keep_first(std::optional<std::string>& first, std::optional<std::string> next) {
    // The log write is an argument and has already happened when this is called, so later lines
    // are still attempted after an earlier one failed.
    if (!first && next) first = std::move(next);
}

// Tests run from the cheapest question to full resolution, and the first one that fails gives the
// only reason reported for that id. Nothing is changed on the machine here, which lets the preview
// use it as well.
BatchPlan plan_apply(const tweaks::Catalogue& catalogue, const std::vector<tweaks::TweakChoice>& choices,
                const tweaks::MachineFacts& facts) {
    const auto roots = tweaks::registry_roots();
    BatchPlan plan;
    std::set<std::string> seen;
    for (const tweaks::TweakChoice& choice : choices) {
        // The first choice for an id wins. A repeat is dropped silently, even if it names another
        // option or the first one was skipped.
        if (!seen.insert(choice.id).second) continue;
        const Json* entry = catalogue.find(choice.id);
        // A hidden tweak is reported just like an unknown one.
        if (entry == nullptr || tweaks::is_hidden(*entry)) {
            plan.skip(choice.id, "this Korvane's catalogue has no such tweak");
        } else if (auto problem = tweaks::option_problem(*entry, choice.option)) {
            plan.skip(choice.id, *problem);
        } else if (auto reason = tweaks::incompatibility(*entry, facts)) {
            plan.skip(choice.id, "not compatible with this PC: " + *reason);
        } else if (auto resolved = tweaks::resolve_tweak(catalogue, *roots, choice.id, choice.option); !resolved) {
            plan.skip(choice.id, resolved.error());
        } else {
            plan.tweaks.push_back(std::move(resolved).value());
        }
    }
    // Tweaks that must go first lead; the rest keep the caller's order.
    std::stable_partition(plan.tweaks.begin(), plan.tweaks.end(),
                          [](const tweaks::ResolvedTweak& tweak) { return tweaks::goes_first(tweak.entry); });
    return plan;
}

// Unlike plan_apply, it tests neither hidden entries, options nor compatibility, so an applied
// tweak can still be undone when it would no longer be offered. The caller's order is kept, and
// the option in the choice is not used.
BatchPlan plan_undo(const tweaks::Catalogue& catalogue, const std::vector<tweaks::TweakChoice>& choices) {
    const auto roots = tweaks::registry_roots();
    const auto applied_ids = tweaks::applied_tweak_ids();
    // Read once for the whole plan, so every choice is judged against the same list of applied
    // tweaks.
    const std::set<std::string> applied(applied_ids.begin(), applied_ids.end());
    BatchPlan plan;
    std::set<std::string> seen;
    for (const tweaks::TweakChoice& choice : choices) {
        if (!seen.insert(choice.id).second) continue;
        const Json* entry = catalogue.find(choice.id);
        if (entry == nullptr) {
            plan.skip(choice.id, "this Korvane's catalogue has no such tweak");
        } else if (!applied.contains(choice.id)) {
            plan.skip(choice.id, "it is not applied");
        } else if (!tweaks::is_undoable(*entry)) {
            plan.skip(choice.id, "only Windows System Restore takes it back");
        } else if (auto resolved = tweaks::resolve_for_undo(catalogue, *roots, choice.id); !resolved) {
            plan.skip(choice.id, resolved.error());
        } else {
            plan.tweaks.push_back(std::move(resolved).value());
        }
    }
    return plan;
}

// Lists the tweaks in the order they would run, which for an apply may differ from the order of
// the selection.
Json planned_answer(BatchPlan plan) {
    Json planned = Json::array();
    for (const auto& tweak : plan.tweaks) {
        planned.push_back(Json{{"id", tweak.id}, {"option", tweak.option ? Json(*tweak.option) : Json(nullptr)}});
    }
    return Json{{"outcome", "planned"}, {"planned", std::move(planned)}, {"skipped", std::move(plan.skipped)}};
}

}  // namespace

Json apply_selection(const std::vector<tweaks::TweakChoice>& choices, RestorePointPolicy policy,
                     bridge::EventSink& events, const RestorePointSystem& system, const tweaks::MachineFacts& facts) {
    // Held until the function returns, because catalogue is a reference into it and is still
    // needed for the names after the batch.
    const auto in_use = tweaks::catalogue_in_use();
    const tweaks::Catalogue& catalogue = in_use->catalogue;
    BatchPlan plan = plan_apply(catalogue, choices, facts);
    // Returns before the restore point and the first log line, so a selection with nothing to run
    // leaves no trace of either.
    if (plan.tweaks.empty()) return batch_answer("nothing", Json::array(), std::move(plan.skipped), nullptr, std::nullopt);

    std::optional<std::string> log_error;
    // This value stands when a restore point is already recorded; the policy is consulted only
    // when there is none.
    RestorePointOutcome restore{RestorePointStatus::Recorded, std::nullopt};
    if (!restore_point_recorded()) {
        if (policy == RestorePointPolicy::Skip) {
            restore = {RestorePointStatus::Skipped, std::nullopt};
            keep_first(log_error, log_activity(events, {"Going on without a restore point"}));
        } else {
            restore = make_restore_point(events, system);
            // The only status that ends the batch. No tweak has run yet, so the answer has empty
            // results and both counts are 0.
            if (restore.status == RestorePointStatus::NotMade) {
                keep_first(log_error, log_activity(events, {"Batch stopped — no restore point"}));
                return batch_answer("stopped", Json::array(), std::move(plan.skipped), outcome_json(restore), log_error);
            }
        }
    }

    keep_first(log_error, log_activity(events, {"Applying " + std::to_string(plan.tweaks.size()) + " tweaks…"}));
    Json results = tweaks::run_batch(batch_items(plan.tweaks), tweaks::BatchMode::Apply, events);
    std::vector<std::string> lines;
    for (const Json& pair : results) {
        const std::string name = catalogue.name(pair[0].get<std::string>());
        // The log gets a fixed text for a failure; the error itself reaches the caller through
        // results.
        lines.push_back(pair[1].is_null() ? "✓ " + name : "✗ " + name + ": Failed to apply");
    }
    lines.push_back("Complete");
    keep_first(log_error, log_activity(events, lines));
    return batch_answer("done", std::move(results), std::move(plan.skipped), outcome_json(restore), log_error);
}

Json plan_apply_selection(const std::vector<tweaks::TweakChoice>& choices, const tweaks::MachineFacts& facts) {
    // The temporary from catalogue_in_use lives to the end of the full expression, so it is held
    // while the plan is made and turned into JSON.
    return planned_answer(plan_apply(tweaks::catalogue_in_use()->catalogue, choices, facts));
}

Json plan_undo_selection(const std::vector<tweaks::TweakChoice>& choices) {
    return planned_answer(plan_undo(tweaks::catalogue_in_use()->catalogue, choices));
}

Json undo_selection(const std::vector<tweaks::TweakChoice>& choices, bridge::EventSink& events) {
    const auto in_use = tweaks::catalogue_in_use();
    const tweaks::Catalogue& catalogue = in_use->catalogue;
    BatchPlan plan = plan_undo(catalogue, choices);
    // As with applying, nothing is logged when every choice was skipped.
    if (plan.tweaks.empty()) return batch_answer("nothing", Json::array(), std::move(plan.skipped), nullptr, std::nullopt);

    std::optional<std::string> log_error =
        log_activity(events, {"Undoing " + std::to_string(plan.tweaks.size()) + " tweaks..."});
    // Always passes Undo mode; the items come from resolve_for_undo and not from the options the
    // caller sent.
    Json results = tweaks::run_batch(batch_items(plan.tweaks), tweaks::BatchMode::Undo, events);
    std::vector<std::string> lines;
    std::size_t failures = 0;
    for (const Json& pair : results) {
        const std::string name = catalogue.name(pair[0].get<std::string>());
        if (pair[1].is_null()) {
            lines.push_back("Undone: " + name);
        } else {
            lines.push_back("Failed to undo: " + name);
            ++failures;
        }
    }
    // The failure count is added only when it is not zero: two failures give "Undo complete with 2
    // failed".
    lines.push_back(failures == 0 ? std::string("Undo complete") : "Undo complete with " + std::to_string(failures) + " failed");
    keep_first(log_error, log_activity(events, lines));
    return batch_answer("done", std::move(results), std::move(plan.skipped), nullptr, log_error);
}

// Builds an answer of the usual shape when the worker itself failed, giving every distinct id the
// same error. Choices a, b, a give two results, applied 0 and failed 2. No plan is consulted, so
// ids that planning would have skipped count as failed too, and nothing is logged here.
Json batch_worker_failure(const std::vector<tweaks::TweakChoice>& choices, bool apply, const std::string& reason) {
    const std::string text = (apply ? "Apply worker failed: " : "Undo worker failed: ") + reason;
    Json results = Json::array();
    std::set<std::string> seen;
    for (const auto& choice : choices) {
        if (seen.insert(choice.id).second) results.push_back(Json::array({choice.id, text}));
    }
    return batch_answer("done", std::move(results), Json::array(), nullptr, std::nullopt);
}

}  // namespace korvane::services::tweak_workflow
