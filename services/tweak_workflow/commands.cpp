// No OS code: the tweak workflow's bridge commands. Every one names tweaks by id (and option); a
// definition sent by a caller is refused.
#include "core/bridge/command.h"

#include "core/activity_log/activity_log.h"
#include "core/config/config.h"
#include "services/inventory/system_info.h"
#include "services/tweak_workflow/activity.h"
#include "services/tweak_workflow/batches.h"
#include "services/tweak_workflow/operations.h"
#include "services/tweak_workflow/restore_point_step.h"
#include "services/web_service/catalogue_store.h"
#include "tweaks/applied_state.h"
#include "tweaks/journal.h"
#include "tweaks/selection_file.h"

namespace korvane::services::tweak_workflow {

using Prepared = Result<bridge::PreparedCommand, std::string>;
namespace {

using bridge::PreparedCommand;

// A definition sent in place of an id is refused before the arguments are read.
std::optional<std::string> definition_sent(const Json& args) {
    // The member's presence is enough for a refusal and its content is not read. The commands that
    // take "tweakId" ask this before read_args, so a caller who sends a definition and also gets
    // another argument wrong is told about the definition first.
    if (bridge::find_member(args, "tweakDef") != nullptr) return tweaks::definition_refusal("tweakDef");
    return std::nullopt;
}

// Matches the two words exactly: "Make" with a capital or a boolean is an error, not a default.
// The default comes from field_or in apply_tweaks_batch. is_string is tested first because
// get<std::string>() throws on a value of another type.
bridge::ReadResult<RestorePointPolicy> read_policy(const Json& value) {
    if (value.is_string() && value.get<std::string>() == "make") return RestorePointPolicy::Make;
    if (value.is_string() && value.get<std::string>() == "skip") return RestorePointPolicy::Skip;
    return fail(bridge::invalid_type(value, "\"make\" or \"skip\""));
}

// These field readers are shared by the commands below. read_args gives the values back in the
// order the fields are passed, so the names in each auto [...] must follow that same order.
const auto kTweakId = bridge::field("tweakId", bridge::read_name);
// Absent or null for entries without options.
const auto kOption = bridge::optional_field("option", bridge::read_name);
const auto kItems = bridge::field("items", tweaks::read_tweak_choices);
// true answers the plan and changes nothing.
const auto kDryRun = bridge::field_or("dryRun", bridge::read_bool, false);

// A command on one tweak named by "tweakId"; a failed worker is answered
// "[<id>] <action> worker failed: <reason>".
Prepared prepare_for_one_tweak(const Json& args, bridge::Context& context, std::string_view command,
                               std::string_view action, Reply (*work)(bridge::EventSink&, const std::string&)) {
    if (auto refused = definition_sent(args)) return fail(std::move(*refused));
    auto read = bridge::read_args(args, command, kTweakId);
    if (!read) return fail(std::move(read).error());
    auto [id] = std::move(read).value();
    // The work runs after this function has returned, so it holds a pointer to the event sink and
    // not the local reference to the context. The sink must outlive the prepared command.
    bridge::EventSink* events = &context.events;
    // id is copied into the work, not moved: the failure text in the next argument is built from
    // it afterwards, and braced arguments are evaluated left to right. For id "x" and action
    // "undo" a failed worker answers "[x] undo worker failed: " and the reason.
    return PreparedCommand{[events, work, id = id] { return work(*events, id); },
                           bridge::failed_with("[" + id + "] " + std::string(action) + " worker failed: ")};
}

// What the compatibility test knows about this PC, read as the page reads it.
tweaks::MachineFacts this_machine() { return tweaks::machine_facts(services::inventory::system_info()); }

}  // namespace

Prepared prepare_get_catalogue(const Json&, bridge::Context&) {
    return PreparedCommand{[] { return Reply(catalogue_answer()); }};
}

Prepared prepare_refresh_catalogue(const Json&, bridge::Context&) {
    // The return type is spelled out because the two returns, an error and a value, have different
    // types that both convert to Reply.
    return PreparedCommand{[]() -> Reply {
                               // Settings are loaded when the work runs, not when it is prepared,
                               // so a service URL or key changed in between is the one used.
                               const app::Settings settings = app::load_settings();
                               auto refreshed = services::web_service::refresh_catalogue(settings.service_url,
                                                                                         settings.catalogue_pubkey);
                               // An ordinary refresh error is answered in its own words; the
                               // "Catalogue refresh failed: " prefix below belongs to a failed
                               // worker.
                               if (!refreshed) return fail(std::move(refreshed).error());
                               return std::move(refreshed).value();
                           },
                           bridge::failed_with("Catalogue refresh failed: ")};
}

Prepared prepare_get_stale_tweaks(const Json& args, bridge::Context&) {
    auto read = bridge::read_args(args, "get_stale_tweaks", kItems);
    if (!read) return fail(std::move(read).error());
    auto [choices] = std::move(read).value();
    // choices can be moved here because no failure answer needs them afterwards, unlike in the
    // batch commands.
    return PreparedCommand{[choices = std::move(choices)] { return Reply(Json(stale_ids(choices))); }};
}

Prepared prepare_restore_deprecated_tweaks(const Json&, bridge::Context& context) {
    bridge::EventSink* events = &context.events;
    return PreparedCommand{[events] { return Reply(restore_deprecated(*events)); },
                           [](const std::string& reason) {
                               // Keeps the shape of a normal answer, an array of records with "id"
                               // and "error", so one reader handles both. "__migration__" stands
                               // where a tweak id would be, since the failure belongs to no single
                               // tweak, and there is no "left_alone" member.
                               return Reply(Json::array({Json{{"id", "__migration__"},
                                                              {"error", "Deprecated restore worker failed: " + reason}}}));
                           }};
}

// Not a read-only question: launch_scan first restores deprecated tweaks and writes log lines, so
// running it has effects on the PC.
Prepared prepare_launch_scan(const Json&, bridge::Context& context) {
    bridge::EventSink* events = &context.events;
    return PreparedCommand{[events] { return Reply(launch_scan(*events)); }};
}

// Does the same steps as prepare_for_one_tweak, written out because the work also needs the
// option. Only option is moved into the work; id is still needed for the failure text.
Prepared prepare_apply_tweak(const Json& args, bridge::Context& context) {
    if (auto refused = definition_sent(args)) return fail(std::move(*refused));
    auto read = bridge::read_args(args, "apply_tweak", kTweakId, kOption);
    if (!read) return fail(std::move(read).error());
    auto [id, option] = std::move(read).value();
    bridge::EventSink* events = &context.events;
    return PreparedCommand{[events, id = id, option = std::move(option)] { return apply_one(*events, id, option); },
                           bridge::failed_with("[" + id + "] apply worker failed: ")};
}

// No option is read here: undo_one finds the definition from the id alone.
Prepared prepare_undo_tweak(const Json& args, bridge::Context& context) {
    return prepare_for_one_tweak(args, context, "undo_tweak", "undo", undo_one);
}

Prepared prepare_restore_previous_values(const Json& args, bridge::Context& context) {
    return prepare_for_one_tweak(args, context, "restore_previous_values", "restore", restore_previous_one);
}

// Without "restorePoint" the policy is Make. The policy is read before dryRun is looked at, so a
// misspelt one is refused even for a dry run, which otherwise ignores it.
Prepared prepare_apply_tweaks_batch(const Json& args, bridge::Context& context) {
    auto read = bridge::read_args(args, "apply_tweaks_batch", kItems,
                                  bridge::field_or("restorePoint", read_policy, RestorePointPolicy::Make), kDryRun);
    if (!read) return fail(std::move(read).error());
    auto [choices, policy, dry_run] = std::move(read).value();
    if (dry_run) {
        // The machine facts are gathered inside the work, for the plan as for the real batch, so
        // preparing stays quick and both judge the PC as it is when they run.
        return PreparedCommand{
            [choices = std::move(choices)] { return Reply(plan_apply_selection(choices, this_machine())); }};
    }
    bridge::EventSink* events = &context.events;
    // The run and the failure answer each own a copy of choices. If the worker dies, its copy
    // cannot be counted on, yet the answer must still name every tweak asked for.
    return PreparedCommand{[events, choices = choices, policy = policy] {
                               return Reply(apply_selection(choices, policy, *events, system_restore_points(), this_machine()));
                           },
                           [choices = choices](const std::string& reason) {
                               return Reply(batch_worker_failure(choices, true, reason));
                           }};
}

Prepared prepare_undo_tweaks_batch(const Json& args, bridge::Context& context) {
    auto read = bridge::read_args(args, "undo_tweaks_batch", kItems, kDryRun);
    if (!read) return fail(std::move(read).error());
    auto [choices, dry_run] = std::move(read).value();
    // The plan needs no event sink and no failure answer, so it returns before either is set up.
    if (dry_run) {
        return PreparedCommand{[choices = std::move(choices)] { return Reply(plan_undo_selection(choices)); }};
    }
    bridge::EventSink* events = &context.events;
    return PreparedCommand{[events, choices = choices] { return Reply(undo_selection(choices, *events)); },
                           [choices = choices](const std::string& reason) {
                               return Reply(batch_worker_failure(choices, false, reason));
                           }};
}

Prepared prepare_check_drift(const Json& args, bridge::Context& context) {
    // "logChanges" is false unless sent, so a plain check reports drift without adding lines to
    // the activity log.
    auto read =
        bridge::read_args(args, "check_drift", kItems, bridge::field_or("logChanges", bridge::read_bool, false));
    if (!read) return fail(std::move(read).error());
    auto [choices, log_changes] = std::move(read).value();
    bridge::EventSink* events = &context.events;
    return PreparedCommand{[choices = std::move(choices), events, log_changes = log_changes] {
        return Reply(drift(choices, *events, log_changes));
    }};
}

Prepared prepare_preview_tweaks(const Json& args, bridge::Context&) {
    auto read = bridge::read_args(args, "preview_tweaks", kItems);
    if (!read) return fail(std::move(read).error());
    auto [choices] = std::move(read).value();
    // preview already answers a Reply, because a tweak that cannot be resolved makes it fail; the
    // result is passed on unwrapped.
    return PreparedCommand{[choices = std::move(choices)] { return preview(choices); }};
}

Prepared prepare_is_restore_point_recorded(const Json&, bridge::Context&) {
    return PreparedCommand{[] { return Reply(Json(restore_point_recorded())); }};
}

Prepared prepare_clear_log(const Json&, bridge::Context& context) {
    bridge::EventSink* events = &context.events;
    return PreparedCommand{[events]() -> Reply {
        // clear_activity gives an error text or nothing; success is answered as JSON null.
        if (auto error = clear_activity(*events)) return fail(std::move(*error));
        return Json(nullptr);
    }};
}

Prepared prepare_get_applied_tweaks(const Json&, bridge::Context&) {
    return PreparedCommand{[] { return Reply(Json(tweaks::applied_tweak_ids())); }};
}

// The change journal: the user's own values from before each applied tweak, and their way back.
Prepared prepare_get_change_journal(const Json&, bridge::Context&) {
    return PreparedCommand{[]() -> Reply {
        // A journal that cannot be loaded is answered as an error, so the page does not take it
        // for an empty one.
        auto records = tweaks::journal::load();
        if (!records) return fail(std::move(records).error());
        return tweaks::journal::applied_records_json(*records, tweaks::applied_tweak_ids());
    }};
}

Prepared prepare_load_log(const Json&, bridge::Context&) {
    return PreparedCommand{[]() -> Reply {
        auto lines = activity_log::load_log_checked();
        // Likewise a log that cannot be read is an error and not an empty list of lines.
        if (!lines) return fail(std::move(lines).error());
        return Json(*lines);
    }};
}

// A selection file's text, read by the one reader the command line uses too:
// {"tweaks": [{"id", "option"?}]}, or "NAME:LINE: reason".
Prepared prepare_read_selection(const Json& args, bridge::Context&) {
    auto read = bridge::read_args(args, "read_selection", bridge::field("text", bridge::read_string),
                                  bridge::optional_field("name", bridge::read_string));
    if (!read) return fail(std::move(read).error());
    auto [text, shown] = std::move(read).value();
    return PreparedCommand{[text = std::move(text), name = shown.value_or("selection")]() -> Reply {
        auto selection = tweaks::read_selection(text);
        if (!selection) return fail(tweaks::describe_selection_error(name, selection.error()));
        Json items = Json::array();
        for (const auto& item : selection->tweaks) {
            Json listed{{"id", item.id}};
            // A tweak without an option gets no "option" member at all, not a null one.
            if (item.option) listed["option"] = *item.option;
            items.push_back(std::move(listed));
        }
        return Json{{"tweaks", std::move(items)}};
    }};
}

}  // namespace korvane::services::tweak_workflow
