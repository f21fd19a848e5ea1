// No OS code: the bridge commands of the tweak workflow. Every one names tweaks by id (and
// option); a definition sent by a caller is refused.
#pragma once

#include "core/bridge/command.h"

namespace korvane::services::tweak_workflow {

using Prepared = Result<bridge::PreparedCommand, std::string>;

// Each prepare function only reads arguments: it answers an error text when they are wrong, or
// else the work to run later. Nothing on the PC changes until that work runs.
Prepared prepare_get_catalogue(const Json& args, bridge::Context& context);
Prepared prepare_refresh_catalogue(const Json& args, bridge::Context& context);
Prepared prepare_get_stale_tweaks(const Json& args, bridge::Context& context);
// Takes no ids: the work picks the deprecated tweaks from the applied list by itself.
Prepared prepare_restore_deprecated_tweaks(const Json& args, bridge::Context& context);
// Includes the work of restore_deprecated_tweaks, so one call covers both.
Prepared prepare_launch_scan(const Json& args, bridge::Context& context);
Prepared prepare_apply_tweak(const Json& args, bridge::Context& context);
Prepared prepare_undo_tweak(const Json& args, bridge::Context& context);
Prepared prepare_restore_previous_values(const Json& args, bridge::Context& context);
// "restorePoint" defaults to "make" and "dryRun" to false, so a caller that sends only "items"
// starts a real batch.
Prepared prepare_apply_tweaks_batch(const Json& args, bridge::Context& context);
Prepared prepare_undo_tweaks_batch(const Json& args, bridge::Context& context);
// Reads the PC; the log is written only when "logChanges" is true.
Prepared prepare_check_drift(const Json& args, bridge::Context& context);
Prepared prepare_preview_tweaks(const Json& args, bridge::Context& context);
Prepared prepare_is_restore_point_recorded(const Json& args, bridge::Context& context);
Prepared prepare_clear_log(const Json& args, bridge::Context& context);
Prepared prepare_get_applied_tweaks(const Json& args, bridge::Context& context);
Prepared prepare_get_change_journal(const Json& args, bridge::Context& context);
Prepared prepare_load_log(const Json& args, bridge::Context& context);
Prepared prepare_read_selection(const Json& args, bridge::Context& context);

}  // namespace korvane::services::tweak_workflow
