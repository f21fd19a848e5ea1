// No OS code: the tweak workflow's bridge commands.
#include "services/tweak_workflow/commands.h"

#include "core/config/config.h"
#include "services/inventory/system_info.h"
#include "services/tweak_workflow/activity.h"
#include "services/tweak_workflow/batches.h"
#include "services/tweak_workflow/operations.h"
#include "services/tweak_workflow/restore_point_step.h"
#include "services/web_service/catalogue_store.h"

namespace korvane::services::tweak_workflow {
namespace {

using bridge::PreparedCommand;

std::function<Reply(const std::string&)> failed_as(std::string prefix) {
    return [prefix = std::move(prefix)](const std::string& reason) -> Reply { return fail(prefix + reason); };
}

// The id of a single-tweak command, after refusing a definition sent with it.
Result<std::string, std::string> read_tweak_id(const Json& args, std::string_view command) {
    if (bridge::find_member(args, "tweakDef") != nullptr) return fail(tweaks::definition_refusal("tweakDef"));
    return bridge::read_arg(args, "tweakId", command, bridge::read_name);
}

// "option": absent or null for entries without options.
Result<std::optional<std::string>, std::string> read_option(const Json& args, std::string_view command) {
    const Json* given = bridge::find_member(args, "option");
    if (given == nullptr || given->is_null()) return std::optional<std::string>();
    auto option = bridge::read_arg(args, "option", command, bridge::read_name);
    if (!option) return fail(std::move(option).error());
    return std::optional<std::string>(std::move(option).value());
}

Result<std::vector<tweaks::TweakChoice>, std::string> read_choices(const Json& args, std::string_view command) {
    return bridge::read_arg(args, "items", command, tweaks::read_tweak_choices);
}

bridge::ReadResult<RestorePointPolicy> read_policy(const Json& value) {
    if (value.is_string() && value.get<std::string>() == "make") return RestorePointPolicy::Make;
    if (value.is_string() && value.get<std::string>() == "skip") return RestorePointPolicy::Skip;
    return fail(bridge::invalid_type(value, "\"make\" or \"skip\""));
}

// "dryRun": true answers the plan and changes nothing.
Result<bool, std::string> read_dry_run(const Json& args, std::string_view command) {
    if (bridge::find_member(args, "dryRun") == nullptr) return false;
    return bridge::read_arg(args, "dryRun", command, bridge::read_bool);
}

// What the compatibility test knows about this PC, read as the page reads it.
tweaks::MachineFacts this_machine() { return tweaks::machine_facts(services::inventory::system_info()); }

}  // namespace

Prepared prepare_get_catalogue(const Json&, bridge::Context&) {
    return PreparedCommand{[] { return Reply(catalogue_answer()); }, failed_as("get_catalogue failed: ")};
}

Prepared prepare_refresh_catalogue(const Json&, bridge::Context&) {
    return PreparedCommand{[]() -> Reply {
                               const app::Settings settings = app::load_settings();
                               auto refreshed = services::web_service::refresh_catalogue(settings.service_url,
                                                                                         settings.catalogue_pubkey);
                               if (!refreshed) return fail(std::move(refreshed).error());
                               return std::move(refreshed).value();
                           },
                           failed_as("Catalogue refresh failed: ")};
}

Prepared prepare_get_stale_tweaks(const Json& args, bridge::Context&) {
    auto choices = read_choices(args, "get_stale_tweaks");
    if (!choices) return fail(std::move(choices).error());
    return PreparedCommand{[choices = std::move(choices).value()] { return Reply(Json(stale_ids(choices))); },
                           failed_as("get_stale_tweaks failed: ")};
}

Prepared prepare_restore_deprecated_tweaks(const Json&, bridge::Context& context) {
    bridge::EventSink* events = &context.events;
    return PreparedCommand{[events] { return Reply(restore_deprecated(*events)); },
                           [](const std::string& reason) {
                               return Reply(Json::array({Json{{"id", "__migration__"},
                                                              {"error", "Deprecated restore worker failed: " + reason}}}));
                           }};
}

Prepared prepare_launch_scan(const Json&, bridge::Context& context) {
    bridge::EventSink* events = &context.events;
    return PreparedCommand{[events] { return Reply(launch_scan(*events)); }, failed_as("launch_scan failed: ")};
}

Prepared prepare_apply_tweak(const Json& args, bridge::Context& context) {
    constexpr std::string_view kName = "apply_tweak";
    auto id = read_tweak_id(args, kName);
    if (!id) return fail(std::move(id).error());
    auto option = read_option(args, kName);
    if (!option) return fail(std::move(option).error());
    bridge::EventSink* events = &context.events;
    return PreparedCommand{[events, id = *id, option = *option] { return apply_one(*events, id, option); },
                           failed_as("[" + *id + "] apply worker failed: ")};
}

Prepared prepare_undo_tweak(const Json& args, bridge::Context& context) {
    auto id = read_tweak_id(args, "undo_tweak");
    if (!id) return fail(std::move(id).error());
    bridge::EventSink* events = &context.events;
    return PreparedCommand{[events, id = *id] { return undo_one(*events, id); },
                           failed_as("[" + *id + "] undo worker failed: ")};
}

Prepared prepare_restore_previous_values(const Json& args, bridge::Context& context) {
    auto id = read_tweak_id(args, "restore_previous_values");
    if (!id) return fail(std::move(id).error());
    bridge::EventSink* events = &context.events;
    return PreparedCommand{[events, id = *id] { return restore_previous_one(*events, id); },
                           failed_as("[" + *id + "] restore worker failed: ")};
}

Prepared prepare_apply_tweaks_batch(const Json& args, bridge::Context& context) {
    constexpr std::string_view kName = "apply_tweaks_batch";
    auto choices = read_choices(args, kName);
    if (!choices) return fail(std::move(choices).error());
    RestorePointPolicy policy = RestorePointPolicy::Make;
    if (bridge::find_member(args, "restorePoint") != nullptr) {
        auto read = bridge::read_arg(args, "restorePoint", kName, read_policy);
        if (!read) return fail(std::move(read).error());
        policy = *read;
    }
    auto dry_run = read_dry_run(args, kName);
    if (!dry_run) return fail(std::move(dry_run).error());
    if (*dry_run) {
        return PreparedCommand{[choices = *choices] { return Reply(plan_apply_selection(choices, this_machine())); },
                               failed_as("apply_tweaks_batch failed: ")};
    }
    bridge::EventSink* events = &context.events;
    return PreparedCommand{[events, choices = *choices, policy] {
                               return Reply(apply_selection(choices, policy, *events, system_restore_points(), this_machine()));
                           },
                           [choices = *choices](const std::string& reason) {
                               return Reply(batch_worker_failure(choices, true, reason));
                           }};
}

Prepared prepare_undo_tweaks_batch(const Json& args, bridge::Context& context) {
    constexpr std::string_view kName = "undo_tweaks_batch";
    auto choices = read_choices(args, kName);
    if (!choices) return fail(std::move(choices).error());
    auto dry_run = read_dry_run(args, kName);
    if (!dry_run) return fail(std::move(dry_run).error());
    if (*dry_run) {
        return PreparedCommand{[choices = *choices] { return Reply(plan_undo_selection(choices)); },
                               failed_as("undo_tweaks_batch failed: ")};
    }
    bridge::EventSink* events = &context.events;
    return PreparedCommand{[events, choices = *choices] { return Reply(undo_selection(choices, *events)); },
                           [choices = *choices](const std::string& reason) {
                               return Reply(batch_worker_failure(choices, false, reason));
                           }};
}

Prepared prepare_check_drift(const Json& args, bridge::Context& context) {
    constexpr std::string_view kName = "check_drift";
    auto choices = read_choices(args, kName);
    if (!choices) return fail(std::move(choices).error());
    bool log_changes = false;
    if (bridge::find_member(args, "logChanges") != nullptr) {
        auto read = bridge::read_arg(args, "logChanges", kName, bridge::read_bool);
        if (!read) return fail(std::move(read).error());
        log_changes = *read;
    }
    bridge::EventSink* events = &context.events;
    return PreparedCommand{[choices = std::move(choices).value(), events, log_changes] {
                               return Reply(drift(choices, *events, log_changes));
                           },
                           failed_as("check_drift failed: ")};
}

Prepared prepare_preview_tweaks(const Json& args, bridge::Context&) {
    auto choices = read_choices(args, "preview_tweaks");
    if (!choices) return fail(std::move(choices).error());
    return PreparedCommand{[choices = std::move(choices).value()] { return preview(choices); },
                           failed_as("preview_tweaks failed: ")};
}

Prepared prepare_is_restore_point_recorded(const Json&, bridge::Context&) {
    return PreparedCommand{[] { return Reply(Json(restore_point_recorded())); },
                           failed_as("is_restore_point_recorded failed: ")};
}

Prepared prepare_clear_log(const Json&, bridge::Context& context) {
    bridge::EventSink* events = &context.events;
    return PreparedCommand{[events]() -> Reply {
                               if (auto error = clear_activity(*events)) return fail(std::move(*error));
                               return Json(nullptr);
                           },
                           failed_as("clear_log failed: ")};
}

}  // namespace korvane::services::tweak_workflow
