// No OS code: apply and undo of one tweak.
#include "tweaks/tweak_procedures.h"

#include "core/text/replace_all.h"

#include <algorithm>

#include "core/powershell/runner.h"
#include "tweaks/applied_state.h"
#include "tweaks/registry_writer.h"

namespace korvane::tweaks {
namespace {

Result<void, std::string> run_tweak_script(const std::string& tweak_id, const TweakDef& def,
                                           const std::optional<std::string>& script, bool defer) {
    if (!script || script->empty()) return {};
    const std::string prepared = prepare_script(*script, def.needs_explorer_restart, defer);
    auto ran = powershell::run_script(prepared, tweak_id, script_timeout_secs(def));
    if (!ran) return fail(std::move(ran).error());
    return {};
}

}  // namespace

std::string prepare_script(std::string_view script, bool needs_explorer_restart, bool defer_explorer_restart) {
    if (!needs_explorer_restart || !defer_explorer_restart) return std::string(script);
    return text::replace_all(text::replace_all(script, kLongExplorerRestart, kExplorerRestartDeferred),
                       kShortExplorerRestart, kExplorerRestartDeferred);
}

std::uint64_t script_timeout_secs(const TweakDef& def) {
    if (!def.script_timeout_secs) return kDefaultScriptTimeoutSecs;
    return std::max<std::uint64_t>(*def.script_timeout_secs, 1);
}

Result<void, std::string> apply_tweak(const std::string& tweak_id, const TweakDef& def, bool defer_explorer_restart) {
    for (const RegEntry& entry : def.registry) {
        auto set = set_registry_value(entry.path, entry.name, entry.value, entry.type);
        if (!set) return fail("[" + tweak_id + "] registry: " + set.error());
    }
    if (auto ran = run_tweak_script(tweak_id, def, def.apply_script, defer_explorer_restart); !ran) return ran;
    record_applied(tweak_id, def.definition_version);
    return {};
}

Result<void, std::string> undo_tweak(const std::string& tweak_id, const TweakDef& def, bool defer_explorer_restart) {
    for (const RegEntry& entry : def.registry) {
        if (entry.original_value == kRemoveEntry) {
            auto removed = delete_registry_value(entry.path, entry.name);
            if (!removed) return fail("[" + tweak_id + "] registry delete: " + removed.error());
        } else {
            auto set = set_registry_value(entry.path, entry.name, entry.original_value, entry.type);
            if (!set) return fail("[" + tweak_id + "] registry restore: " + set.error());
        }
    }
    if (auto ran = run_tweak_script(tweak_id, def, def.undo_script, defer_explorer_restart); !ran) return ran;
    forget_applied(tweak_id);
    return {};
}

}  // namespace korvane::tweaks
