// No OS code: the one table of bridge commands, with their kinds and argument readers. Each
// service declares its commands' prepare functions in its commands.h; the tweak engine's and the
// activity log's commands are prepared here.
#include <string>

#include "core/activity_log/activity_log.h"
#include "core/bridge/command.h"
#include "services/game_monitor/commands.h"
#include "services/inventory/commands.h"
#include "services/live_stats/commands.h"
#include "services/maintenance/commands.h"
#include "services/restore_points/commands.h"
#include "services/startup_programs/commands.h"
#include "services/update/commands.h"
#include "services/usage_ping/commands.h"
#include "services/web_service/commands.h"
#include "services/tweak_workflow/commands.h"
#include "tweaks/applied_state.h"
#include "tweaks/journal.h"
#include "tweaks/selection_file.h"

namespace korvane::bridge {
namespace {

using Prepared = Result<PreparedCommand, std::string>;

// Declares `var` from argument `key`, or returns the "invalid args" refusal.
#define KORVANE_READ_ARG(var, key, reader)                                   \
    auto var##_read = read_arg(args, key, kName, reader);                    \
    if (!var##_read) return fail(std::move(var##_read).error());             \
    auto var = std::move(var##_read).value()

Reply reject(std::string text) { return fail(std::move(text)); }

// A direct command that throws is answered with the failure instead of taking the thread down.
std::function<Reply(const std::string&)> direct_failure(std::string_view name) {
    return [name](const std::string& reason) { return reject(std::string(name) + " failed: " + reason); };
}

Prepared get_applied_tweaks(const Json&, Context&) {
    return PreparedCommand{[] { return Reply(Json(tweaks::applied_tweak_ids())); },
                           direct_failure("get_applied_tweaks")};
}

// The change journal: the user's own values from before each applied tweak, and their way back.
Prepared get_change_journal(const Json&, Context&) {
    return PreparedCommand{[]() -> Reply {
                               auto records = tweaks::journal::load();
                               if (!records) return reject(std::move(records).error());
                               return tweaks::journal::applied_records_json(*records, tweaks::applied_tweak_ids());
                           },
                           direct_failure("get_change_journal")};
}

Prepared load_log(const Json&, Context&) {
    return PreparedCommand{[]() -> Reply {
                               auto lines = activity_log::load_log_checked();
                               if (!lines) return fail(std::move(lines).error());
                               return Json(*lines);
                           },
                           direct_failure("load_log")};
}

// A selection file's text, read by the one reader the command line uses too:
// {"tweaks": [{"id", "option"?}]}, or "NAME:LINE: reason".
Prepared read_selection(const Json& args, Context&) {
    constexpr std::string_view kName = "read_selection";
    KORVANE_READ_ARG(text, "text", read_string);
    std::string name = "selection";
    if (const Json* given = find_member(args, "name"); given != nullptr && !given->is_null()) {
        KORVANE_READ_ARG(shown, "name", read_string);
        name = std::move(shown);
    }
    return PreparedCommand{[text, name]() -> Reply {
                               auto selection = tweaks::read_selection(text);
                               if (!selection) return reject(tweaks::describe_selection_error(name, selection.error()));
                               Json items = Json::array();
                               for (const auto& item : selection->tweaks) {
                                   Json shown{{"id", item.id}};
                                   if (item.option) shown["option"] = *item.option;
                                   items.push_back(std::move(shown));
                               }
                               return Json{{"tweaks", std::move(items)}};
                           },
                           direct_failure(kName)};
}

#undef KORVANE_READ_ARG

// Lane::Slow: the direct commands that run PowerShell, one at a time among themselves (two memory
// trims never overlap; a startup change waits for the listing before it). Every other direct
// command answers from memory, the registry or a file and never waits behind them.
constexpr CommandSpec kCommands[] = {
    {"get_catalogue", CommandKind::Direct, services::tweak_workflow::prepare_get_catalogue},
    // Tasks: they wait on the network or check a signature over a whole catalogue.
    {"refresh_catalogue", CommandKind::Task, services::tweak_workflow::prepare_refresh_catalogue},
    {"get_applied_tweaks", CommandKind::Direct, get_applied_tweaks},
    {"get_stale_tweaks", CommandKind::Direct, services::tweak_workflow::prepare_get_stale_tweaks},
    {"restore_deprecated_tweaks", CommandKind::Task, services::tweak_workflow::prepare_restore_deprecated_tweaks},
    // A task: it may undo deprecated tweaks, scripts and all, as restore_deprecated_tweaks does.
    {"launch_scan", CommandKind::Task, services::tweak_workflow::prepare_launch_scan},
    {"apply_tweak", CommandKind::Task, services::tweak_workflow::prepare_apply_tweak},
    {"undo_tweak", CommandKind::Task, services::tweak_workflow::prepare_undo_tweak},
    {"apply_tweaks_batch", CommandKind::Task, services::tweak_workflow::prepare_apply_tweaks_batch},
    {"undo_tweaks_batch", CommandKind::Task, services::tweak_workflow::prepare_undo_tweaks_batch},
    {"is_restore_point_recorded", CommandKind::Direct, services::tweak_workflow::prepare_is_restore_point_recorded},
    {"get_change_journal", CommandKind::Direct, get_change_journal},
    {"restore_previous_values", CommandKind::Task, services::tweak_workflow::prepare_restore_previous_values},
    // Tasks: they read every value of many tweaks, which must not hold up get_live_stats.
    {"check_drift", CommandKind::Task, services::tweak_workflow::prepare_check_drift},
    {"preview_tweaks", CommandKind::Task, services::tweak_workflow::prepare_preview_tweaks},
    {"read_selection", CommandKind::Direct, read_selection},
    {"get_system_info", CommandKind::Direct, services::inventory::prepare_get_system_info},
    {"get_live_stats", CommandKind::Direct, services::live_stats::prepare_get_live_stats},
    {"is_elevated", CommandKind::Direct, services::maintenance::prepare_is_elevated},
    {"is_laptop", CommandKind::Direct, services::maintenance::prepare_is_laptop},
    {"free_system_ram", CommandKind::Direct, services::maintenance::prepare_free_system_ram, Lane::Slow},
    {"clear_temp_files", CommandKind::Direct, services::maintenance::prepare_clear_temp_files, Lane::Slow},
    {"restart_explorer", CommandKind::Direct, services::maintenance::prepare_restart_explorer, Lane::Slow},
    {"create_restore_point", CommandKind::Direct, services::restore_points::prepare_create_restore_point, Lane::Slow},
    {"get_restore_points", CommandKind::Direct, services::restore_points::prepare_get_restore_points, Lane::Slow},
    {"run_system_restore", CommandKind::Direct, services::restore_points::prepare_run_system_restore, Lane::Slow},
    {"list_startup_programs", CommandKind::Direct, services::startup_programs::prepare_list_startup_programs, Lane::Slow},
    {"set_startup_enabled", CommandKind::Direct, services::startup_programs::prepare_set_startup_enabled, Lane::Slow},
    {"start_game_monitor", CommandKind::Task, services::game_monitor::prepare_start_game_monitor},
    {"stop_game_monitor", CommandKind::Direct, services::game_monitor::prepare_stop_game_monitor},
    {"send_telemetry_ping", CommandKind::Direct, services::usage_ping::prepare_send_telemetry_ping},
    {"get_machine_id", CommandKind::Direct, services::usage_ping::prepare_get_machine_id},
    {"get_usage_ping_setting", CommandKind::Direct, services::usage_ping::prepare_get_usage_ping_setting},
    {"set_usage_ping_setting", CommandKind::Direct, services::usage_ping::prepare_set_usage_ping_setting},
    // Tasks: they wait on the network and must not hold up the direct commands.
    {"fetch_games", CommandKind::Task, services::web_service::prepare_fetch_games},
    {"fetch_tweak_stats", CommandKind::Task, services::web_service::prepare_fetch_tweak_stats},
    // Tasks: the download and the installer take minutes at worst.
    {"update_check", CommandKind::Task, services::update::prepare_update_check},
    {"update_install", CommandKind::Task, services::update::prepare_update_install},
    {"load_log", CommandKind::Direct, load_log},
    {"clear_log", CommandKind::Direct, services::tweak_workflow::prepare_clear_log},
};

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

}  // namespace korvane::bridge
