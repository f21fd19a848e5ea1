// No OS code: single tweaks and the launch's questions, by id.
#include "services/tweak_workflow/operations.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/bridge/json_reader.h"
#include "services/tweak_workflow/activity.h"
#include "tweaks/applied_state.h"
#include "tweaks/catalogue_in_use.h"
#include "tweaks/preview.h"
#include "tweaks/resolve.h"
#include "tweaks/tweak_procedures.h"

namespace korvane::services::tweak_workflow {
namespace {

using TweakProcedure = Result<tweaks::TweakDone, std::string> (*)(const tweaks::ResolvedTweak&);

// The pieces are views, so the text behind them must live through the run_logged call; the callers
// pass literals. Undoing id "a" named "A" logs "↩ A", then "✓ Undone: A" or "✗ A: Failed to undo",
// and answers "a: undone".
struct LogWording {
    std::string_view start;    // before the name
    std::string_view suffix;   // after the name on the first line
    std::string_view success;  // before the name
    std::string_view failure;  // after the name
    std::string_view answer;   // after the id
};

// The common course of the single tweak operations: a start line, the procedure, then a result
// line. What log_activity returns is dropped, so the answer depends on the procedure alone.
// procedure is a plain function pointer, so the lambdas passed in cannot capture anything.
Reply run_logged(bridge::EventSink& events, Result<tweaks::ResolvedTweak, std::string> resolved, const LogWording& words,
                 TweakProcedure procedure) {
    // An id or option that does not resolve returns before the first log line, so the log shows
    // only tweaks that were really started.
    if (!resolved) return fail(std::move(resolved).error());
    const std::string& name = resolved->name;
    (void)log_activity(events, {std::string(words.start) + name + std::string(words.suffix)});
    const auto done = procedure(*resolved);
    if (!done) {
        (void)log_activity(events, {"✗ " + name + std::string(words.failure)});
        // The log line says only that it failed; the reason goes to the caller.
        return fail(done.error());
    }
    std::vector<std::string> lines{std::string(words.success) + name};
    std::string answer = resolved->id + std::string(words.answer);
    // The tweak stands; a restart it asked for and did not get is said with it.
    if (const auto& warning = done->explorer_not_restarted) {
        // The warning is a second log line and a suffix to the answer, as in "a: applied. ⚠ " and
        // the text. The reply is still a success.
        lines.push_back("⚠ " + name + ": " + *warning);
        answer += ". ⚠ " + *warning;
    }
    (void)log_activity(events, lines);
    return Json(answer);
}

// Gives nothing when no option was recorded for the id, which covers tweaks without options and
// tweaks that are not applied.
std::optional<std::string> recorded_option(const std::string& id) {
    const auto options = tweaks::applied_options();
    const auto found = options.find(id);
    return found == options.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace

Reply apply_one(bridge::EventSink& events, const std::string& id, const std::optional<std::string>& option) {
    // The catalogue is fetched once and held for the whole call, so the tweak is resolved and run
    // from the same one.
    const auto in_use = tweaks::catalogue_in_use();
    return run_logged(events, tweaks::resolve_tweak(in_use->catalogue, *tweaks::registry_roots(), id, option),
                      {"→ ", "", "✓ ", ": Failed to apply", ": applied"}, [](const tweaks::ResolvedTweak& tweak) {
                          return tweaks::apply_tweak(tweak.id, tweak.def, tweaks::ExplorerRestart::AfterScript, tweak.option);
                      });
}

Reply undo_one(bridge::EventSink& events, const std::string& id) {
    const auto in_use = tweaks::catalogue_in_use();
    // Resolving for undo takes no option, unlike resolve_tweak in apply_one.
    return run_logged(events, tweaks::resolve_for_undo(in_use->catalogue, *tweaks::registry_roots(), id),
                      {"↩ ", "", "✓ Undone: ", ": Failed to undo", ": undone"},
                      [](const tweaks::ResolvedTweak& tweak) { return tweaks::undo_tweak(tweak.id, tweak.def, tweaks::ExplorerRestart::AfterScript); });
}

Reply restore_previous_one(bridge::EventSink& events, const std::string& id) {
    const auto in_use = tweaks::catalogue_in_use();
    return run_logged(events, tweaks::resolve_for_undo(in_use->catalogue, *tweaks::registry_roots(), id),
                      {"↩ ", " (previous values)", "✓ Previous values restored: ", ": Failed to restore previous values",
                       ": restored"},
                      [](const tweaks::ResolvedTweak& tweak) {
                          return tweaks::restore_previous_values(tweak.id, tweak.def, tweaks::ExplorerRestart::AfterScript);
                      });
}

Json restore_deprecated(bridge::EventSink& events) {
    const auto in_use = tweaks::catalogue_in_use();
    const auto roots = tweaks::registry_roots();
    const tweaks::Catalogue& catalogue = in_use->catalogue;
    Json records = Json::array();
    std::vector<std::string> lines;
    for (const std::string& id : tweaks::applied_tweak_ids()) {
        const Json* entry = catalogue.find(id);
        // An applied id that the catalogue does not know is passed over: it gets no record and no
        // log line, and nothing is done to it.
        if (entry == nullptr || !tweaks::deprecated_for_restore(*entry)) continue;
        auto resolved = tweaks::resolve_for_undo(catalogue, *roots, id);
        // A tweak that cannot be resolved is turned into the same error result as a failed undo,
        // so both are reported alike and the loop goes on to the next tweak.
        const auto undone = resolved ? tweaks::undo_deprecated_tweak(id, resolved->def)
                                     : Result<tweaks::DeprecatedUndo, std::string>(fail(resolved.error()));
        const std::vector<std::string> left_alone = undone ? undone->left_alone : std::vector<std::string>{};
        records.push_back(Json{{"id", id},
                               {"error", undone ? Json(nullptr) : Json(undone.error())},
                               {"left_alone", Json(left_alone)}});
        // Failure must be tested first: left_alone is empty then too, and the next branch would
        // log the tweak as restored.
        if (!undone) {
            lines.push_back("Deprecated restore failed: " + catalogue.name(id));
        } else if (left_alone.empty()) {
            lines.push_back("Deprecated tweak restored to default: " + catalogue.name(id));
        } else {
            std::string names;
            // Joins with commas between names only: "A" and "B" give "A, B".
            for (const std::string& name : left_alone) names += (names.empty() ? "" : ", ") + name;
            lines.push_back("Deprecated tweak no longer applied: " + catalogue.name(id) + " (changed since, left as it is: " +
                            names + ")");
        }
        // Comes in addition to the line above, since the undo itself succeeded.
        if (undone && undone->explorer_not_restarted) {
            lines.push_back("⚠ " + catalogue.name(id) + ": " + *undone->explorer_not_restarted);
        }
    }
    (void)log_activity(events, lines);
    return records;
}

std::vector<std::string> stale_ids(const std::vector<tweaks::TweakChoice>& choices) {
    const auto in_use = tweaks::catalogue_in_use();
    std::vector<tweaks::VersionItem> items;
    for (const auto& choice : choices) {
        const Json* entry = in_use->catalogue.find(choice.id);
        // Unknown ids, and below them entries with version 0, are left out of the comparison, so
        // they are never reported as stale.
        if (entry == nullptr) continue;
        const std::uint32_t version = tweaks::definition_version_of(*entry);
        if (version > 0) items.push_back({choice.id, version});
    }
    return tweaks::stale_tweak_ids(items);
}

Json drift(const std::vector<tweaks::TweakChoice>& choices, bridge::EventSink& events, bool log_changes) {
    const auto in_use = tweaks::catalogue_in_use();
    const auto roots = tweaks::registry_roots();
    std::vector<tweaks::BatchItem> items;
    for (const auto& choice : choices) {
        // An option named by the caller wins over the recorded one. The record fills the gap so
        // that a tweak is compared with the values of the option that was applied.
        auto resolved = tweaks::resolve_tweak(in_use->catalogue, *roots, choice.id,
                                              choice.option ? choice.option : recorded_option(choice.id));
        // A choice that does not resolve is dropped without an error, so there can be fewer
        // reports than choices.
        if (resolved) items.push_back({resolved->id, resolved->def, resolved->option});
    }
    Json reports = tweaks::drift_json(items, tweaks::applied_tweak_ids());
    if (log_changes) {
        std::vector<std::string> lines;
        for (const Json& report : reports) {
            const Json* values = bridge::find_member(report, "values");
            // A report without changed values is still returned to the caller but gets no log
            // line.
            if (values == nullptr || values->empty()) continue;
            lines.push_back("⚠ Changed back by Windows: " + in_use->catalogue.name(tweaks::entry_text(report, "id")));
        }
        (void)log_activity(events, lines);
    }
    return reports;
}

// The order matters: the deprecated restore changes what is applied, so the applied list is read
// after it, then staleness is settled, then drift. With a, b and c applied, c a failed restore and
// b stale, stale_ids gets a and b, drift gets only a, and "applied" still lists all three.
Json launch_scan(bridge::EventSink& events) {
    Json deprecated = restore_deprecated(events);
    // A deprecated tweak whose restore failed stays applied, but the page shows its error rather
    // than ask whether it is stale or changed back.
    std::set<std::string> set_aside;
    for (const Json& record : deprecated) set_aside.insert(tweaks::entry_text(record, "id"));

    const std::vector<std::string> applied = tweaks::applied_tweak_ids();
    const std::map<std::string, std::string> recorded = tweaks::applied_options();
    Json options = Json::object();
    std::vector<tweaks::TweakChoice> kept;
    for (const std::string& id : applied) {
        const auto option = recorded.find(id);
        // Options are reported for every applied tweak that has one recorded, also for those set
        // aside; only the later checks skip them.
        if (option != recorded.end()) options[id] = option->second;
        if (!set_aside.contains(id)) {
            kept.push_back({id, option == recorded.end() ? std::nullopt : std::optional(option->second)});
        }
    }
    const std::vector<std::string> stale = stale_ids(kept);
    // A stale tweak is offered again as not applied: what its older definition set is not drift.
    std::erase_if(kept, [&stale](const tweaks::TweakChoice& choice) {
        return std::find(stale.begin(), stale.end(), choice.id) != stale.end();
    });
    // Drift is always logged at launch.
    Json drifted = drift(kept, events, true);
    return Json{{"applied", applied},
                {"options", std::move(options)},
                {"deprecated", std::move(deprecated)},
                {"stale", stale},
                {"drift", std::move(drifted)}};
}

Reply preview(const std::vector<tweaks::TweakChoice>& choices) {
    const auto in_use = tweaks::catalogue_in_use();
    const auto roots = tweaks::registry_roots();
    std::vector<tweaks::ResolvedTweak> resolved;
    // All choices are resolved before any is previewed, and the first that fails fails the whole
    // request, where drift would drop it. A missing option is not filled in from the record.
    for (const auto& choice : choices) {
        auto one = tweaks::resolve_tweak(in_use->catalogue, *roots, choice.id, choice.option);
        if (!one) return fail(std::move(one).error());
        resolved.push_back(std::move(one).value());
    }
    Json answer = Json::array();
    for (const auto& tweak : resolved) {
        const auto shown = tweaks::preview_tweak(tweak.id, tweak.def, tweaks::read_preview_flags(tweak.definition),
                                                 tweaks::PreviewMode::Apply);
        Json item = tweaks::preview_json(shown);
        // Without an apply script the member is an empty string, so the page can count on text.
        item["script"] = tweak.def.apply_script.value_or("");
        answer.push_back(std::move(item));
    }
    return answer;
}

Json catalogue_answer() {
    // Version, source and entries are taken from one catalogue in use, so they belong together
    // even if a refresh happens meanwhile.
    const auto in_use = tweaks::catalogue_in_use();
    return Json{{"version", in_use->version}, {"source", in_use->source}, {"tweaks", in_use->catalogue.offered_entries()}};
}

}  // namespace korvane::services::tweak_workflow
