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
#include "tweaks/applied_state.h"
#include "tweaks/batch.h"
#include "tweaks/journal.h"
#include "tweaks/preview.h"
#include "tweaks/tweak_procedures.h"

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

Prepared get_stale_tweaks(const Json& args, Context&) {
    constexpr std::string_view kName = "get_stale_tweaks";
    KORVANE_READ_ARG(items, "items", tweaks::read_version_items);
    return PreparedCommand{[items] { return Reply(Json(tweaks::stale_tweak_ids(items))); }, direct_failure(kName)};
}

Prepared restore_deprecated_tweaks(const Json& args, Context&) {
    constexpr std::string_view kName = "restore_deprecated_tweaks";
    KORVANE_READ_ARG(items, "items", tweaks::read_batch_items);
    return PreparedCommand{
        [items] { return Reply(tweaks::restore_deprecated_tweaks(items)); },
        [](const std::string& reason) {
            return Reply(Json::array({Json{{"id", "__migration__"},
                                           {"error", "Deprecated restore worker failed: " + reason}}}));
        }};
}

template <bool kApply>
Prepared single_tweak(const Json& args, Context&) {
    constexpr std::string_view kName = kApply ? "apply_tweak" : "undo_tweak";
    KORVANE_READ_ARG(tweak_id, "tweakId", read_name);
    KORVANE_READ_ARG(def, "tweakDef", tweaks::read_tweak_def);
    // Absent or null: an entry without options.
    std::optional<std::string> option;
    if (const Json* given = bridge::find_member(args, "option"); given != nullptr && !given->is_null()) {
        KORVANE_READ_ARG(chosen, "option", read_name);
        option = std::move(chosen);
    }
    return PreparedCommand{
        [tweak_id, def, option]() -> Reply {
            const auto done = kApply ? tweaks::apply_tweak(tweak_id, def, false, option) : tweaks::undo_tweak(tweak_id, def, false);
            if (!done) return reject(done.error());
            return Json(tweak_id + (kApply ? ": applied" : ": undone"));
        },
        [tweak_id](const std::string& reason) {
            return reject("[" + tweak_id + (kApply ? "] apply worker failed: " : "] undo worker failed: ") + reason);
        }};
}

template <tweaks::BatchMode kMode>
Prepared tweaks_batch(const Json& args, Context& context) {
    constexpr std::string_view kName = kMode == tweaks::BatchMode::Apply ? "apply_tweaks_batch" : "undo_tweaks_batch";
    KORVANE_READ_ARG(items, "items", tweaks::read_batch_items);
    EventSink* events = &context.events;
    return PreparedCommand{[items, events] { return Reply(tweaks::run_batch(items, kMode, *events)); },
                           [items](const std::string& reason) {
                               return Reply(tweaks::batch_worker_failure(items, kMode, reason));
                           }};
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

Prepared restore_previous_values(const Json& args, Context&) {
    constexpr std::string_view kName = "restore_previous_values";
    KORVANE_READ_ARG(tweak_id, "tweakId", read_name);
    KORVANE_READ_ARG(def, "tweakDef", tweaks::read_tweak_def);
    return PreparedCommand{[tweak_id, def]() -> Reply {
                               const auto done = tweaks::restore_previous_values(tweak_id, def, false);
                               if (!done) return reject(done.error());
                               return Json(tweak_id + ": restored");
                           },
                           [tweak_id](const std::string& reason) {
                               return reject("[" + tweak_id + "] restore worker failed: " + reason);
                           }};
}

Prepared check_drift(const Json& args, Context&) {
    constexpr std::string_view kName = "check_drift";
    KORVANE_READ_ARG(items, "items", tweaks::read_batch_items);
    return PreparedCommand{[items] { return Reply(tweaks::drift_json(items, tweaks::applied_tweak_ids())); },
                           direct_failure(kName)};
}

// Each item's preview with the catalogue's flags and the apply script's text, read from the
// definition objects as sent (the records keep neither).
Prepared preview_tweaks(const Json& args, Context&) {
    constexpr std::string_view kName = "preview_tweaks";
    KORVANE_READ_ARG(items, "items", tweaks::read_batch_items);
    std::vector<Json> defs;
    for (const Json& item : args.at("items")) defs.push_back(item.at("def"));
    return PreparedCommand{[items, defs] {
                               Json answer = Json::array();
                               for (std::size_t i = 0; i < items.size(); ++i) {
                                   const auto preview = tweaks::preview_tweak(
                                       items[i].id, items[i].def, tweaks::read_preview_flags(defs[i]), tweaks::PreviewMode::Apply);
                                   Json shown = tweaks::preview_json(preview);
                                   shown["script"] = items[i].def.apply_script.value_or("");
                                   answer.push_back(std::move(shown));
                               }
                               return Reply(std::move(answer));
                           },
                           direct_failure(kName)};
}

Prepared load_log(const Json&, Context&) {
    return PreparedCommand{[]() -> Reply {
                               auto lines = activity_log::load_log_checked();
                               if (!lines) return fail(std::move(lines).error());
                               return Json(*lines);
                           },
                           direct_failure("load_log")};
}

Prepared save_log(const Json& args, Context&) {
    constexpr std::string_view kName = "save_log";
    KORVANE_READ_ARG(entries, "entries", read_string_list);
    return PreparedCommand{[entries]() -> Reply {
                               auto saved = activity_log::save_log(entries);
                               if (!saved) return reject(saved.error());
                               return Json(nullptr);
                           },
                           direct_failure(kName)};
}

#undef KORVANE_READ_ARG

// Lane::Slow: the direct commands that run PowerShell, one at a time among themselves (two memory
// trims never overlap; a startup change waits for the listing before it). Every other direct
// command answers from memory, the registry or a file and never waits behind them.
constexpr CommandSpec kCommands[] = {
    {"get_applied_tweaks", CommandKind::Direct, get_applied_tweaks},
    {"get_stale_tweaks", CommandKind::Direct, get_stale_tweaks},
    {"restore_deprecated_tweaks", CommandKind::Task, restore_deprecated_tweaks},
    {"apply_tweak", CommandKind::Task, single_tweak<true>},
    {"undo_tweak", CommandKind::Task, single_tweak<false>},
    {"apply_tweaks_batch", CommandKind::Task, tweaks_batch<tweaks::BatchMode::Apply>},
    {"undo_tweaks_batch", CommandKind::Task, tweaks_batch<tweaks::BatchMode::Undo>},
    {"get_change_journal", CommandKind::Direct, get_change_journal},
    {"restore_previous_values", CommandKind::Task, restore_previous_values},
    // Tasks: they read every value of many tweaks, which must not hold up get_live_stats.
    {"check_drift", CommandKind::Task, check_drift},
    {"preview_tweaks", CommandKind::Task, preview_tweaks},
    {"get_system_info", CommandKind::Direct, inventory::prepare_get_system_info},
    {"get_live_stats", CommandKind::Direct, live_stats::prepare_get_live_stats},
    {"is_elevated", CommandKind::Direct, maintenance::prepare_is_elevated},
    {"is_laptop", CommandKind::Direct, maintenance::prepare_is_laptop},
    {"free_system_ram", CommandKind::Direct, maintenance::prepare_free_system_ram, Lane::Slow},
    {"clear_temp_files", CommandKind::Direct, maintenance::prepare_clear_temp_files, Lane::Slow},
    {"restart_explorer", CommandKind::Direct, maintenance::prepare_restart_explorer, Lane::Slow},
    {"create_restore_point", CommandKind::Direct, restore_points::prepare_create_restore_point, Lane::Slow},
    {"get_restore_points", CommandKind::Direct, restore_points::prepare_get_restore_points, Lane::Slow},
    {"run_system_restore", CommandKind::Direct, restore_points::prepare_run_system_restore, Lane::Slow},
    {"list_startup_programs", CommandKind::Direct, startup_programs::prepare_list_startup_programs, Lane::Slow},
    {"set_startup_enabled", CommandKind::Direct, startup_programs::prepare_set_startup_enabled, Lane::Slow},
    {"start_game_monitor", CommandKind::Task, services::game_monitor::prepare_start_game_monitor},
    {"stop_game_monitor", CommandKind::Direct, services::game_monitor::prepare_stop_game_monitor},
    {"send_telemetry_ping", CommandKind::Direct, services::usage_ping::prepare_send_telemetry_ping},
    {"get_machine_id", CommandKind::Direct, services::usage_ping::prepare_get_machine_id},
    // Tasks: they wait on the network or check a signature over a whole catalogue, and must not hold
    // up the direct commands.
    {"fetch_catalogue", CommandKind::Task, services::web_service::prepare_fetch_catalogue},
    {"verify_catalogue", CommandKind::Task, services::web_service::prepare_verify_catalogue},
    {"fetch_games", CommandKind::Task, services::web_service::prepare_fetch_games},
    {"fetch_tweak_stats", CommandKind::Task, services::web_service::prepare_fetch_tweak_stats},
    // Tasks: the download and the installer take minutes at worst.
    {"update_check", CommandKind::Task, services::update::prepare_update_check},
    {"update_install", CommandKind::Task, services::update::prepare_update_install},
    {"load_log", CommandKind::Direct, load_log},
    {"save_log", CommandKind::Direct, save_log},
};

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

}  // namespace korvane::bridge
