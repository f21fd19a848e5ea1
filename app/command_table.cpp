// No OS code: the one table of bridge commands, a row each: name, kind, function and lane. A
// command is a plain function in its service's commands.cpp, declared here by name (its
// arguments are read with read_args); the dispatcher answers "<name> failed: <reason>" when a
// command's work fails, unless the command gives an answer of its own.
#include "core/bridge/command.h"

namespace korvane::services::game_monitor {
bridge::CommandFn prepare_start_game_monitor, prepare_stop_game_monitor;
}
namespace korvane::services::inventory {
bridge::CommandFn prepare_get_system_info;
}
namespace korvane::services::live_stats {
bridge::CommandFn prepare_get_live_stats;
}
namespace korvane::services::maintenance {
bridge::CommandFn prepare_is_elevated, prepare_is_laptop, prepare_free_system_ram, prepare_clear_temp_files,
                  prepare_restart_explorer;
}
namespace korvane::services::restore_points {
bridge::CommandFn prepare_create_restore_point, prepare_get_restore_points, prepare_run_system_restore;
}
namespace korvane::services::startup_programs {
bridge::CommandFn prepare_list_startup_programs, prepare_set_startup_enabled;
}
namespace korvane::services::tweak_workflow {
bridge::CommandFn prepare_get_catalogue, prepare_refresh_catalogue, prepare_get_applied_tweaks,
                  prepare_get_stale_tweaks, prepare_restore_deprecated_tweaks, prepare_launch_scan,
                  prepare_apply_tweak, prepare_undo_tweak, prepare_apply_tweaks_batch, prepare_undo_tweaks_batch,
                  prepare_is_restore_point_recorded, prepare_get_change_journal, prepare_restore_previous_values,
                  prepare_check_drift, prepare_preview_tweaks, prepare_read_selection, prepare_load_log,
                  prepare_clear_log;
}
namespace korvane::services::update {
bridge::CommandFn prepare_update_check, prepare_update_install;
}
namespace korvane::services::usage_ping {
bridge::CommandFn prepare_send_telemetry_ping, prepare_get_machine_id, prepare_get_usage_ping_setting,
                  prepare_set_usage_ping_setting;
}
namespace korvane::services::web_service {
bridge::CommandFn prepare_fetch_games, prepare_fetch_tweak_stats;
}

namespace korvane::bridge {
namespace {

// Lane::Slow: the direct commands that run PowerShell, one at a time among themselves (two memory
// trims never overlap; a startup change waits for the listing before it). Every other direct
// command answers from memory, the registry or a file and never waits behind them.
constexpr CommandSpec kCommands[] = {
    {"get_catalogue", CommandKind::Direct, services::tweak_workflow::prepare_get_catalogue},
    // Tasks: they wait on the network or check a signature over a whole catalogue.
    {"refresh_catalogue", CommandKind::Task, services::tweak_workflow::prepare_refresh_catalogue},
    {"get_applied_tweaks", CommandKind::Direct, services::tweak_workflow::prepare_get_applied_tweaks},
    {"get_stale_tweaks", CommandKind::Direct, services::tweak_workflow::prepare_get_stale_tweaks},
    {"restore_deprecated_tweaks", CommandKind::Task, services::tweak_workflow::prepare_restore_deprecated_tweaks},
    // A task: it may undo deprecated tweaks, scripts and all, as restore_deprecated_tweaks does.
    {"launch_scan", CommandKind::Task, services::tweak_workflow::prepare_launch_scan},
    {"apply_tweak", CommandKind::Task, services::tweak_workflow::prepare_apply_tweak},
    {"undo_tweak", CommandKind::Task, services::tweak_workflow::prepare_undo_tweak},
    {"apply_tweaks_batch", CommandKind::Task, services::tweak_workflow::prepare_apply_tweaks_batch},
    {"undo_tweaks_batch", CommandKind::Task, services::tweak_workflow::prepare_undo_tweaks_batch},
    {"is_restore_point_recorded", CommandKind::Direct, services::tweak_workflow::prepare_is_restore_point_recorded},
    {"get_change_journal", CommandKind::Direct, services::tweak_workflow::prepare_get_change_journal},
    {"restore_previous_values", CommandKind::Task, services::tweak_workflow::prepare_restore_previous_values},
    // Tasks: they read every value of many tweaks, which must not hold up get_live_stats.
    {"check_drift", CommandKind::Task, services::tweak_workflow::prepare_check_drift},
    {"preview_tweaks", CommandKind::Task, services::tweak_workflow::prepare_preview_tweaks},
    {"read_selection", CommandKind::Direct, services::tweak_workflow::prepare_read_selection},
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
    {"load_log", CommandKind::Direct, services::tweak_workflow::prepare_load_log},
    {"clear_log", CommandKind::Direct, services::tweak_workflow::prepare_clear_log},
};

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

}  // namespace korvane::bridge
