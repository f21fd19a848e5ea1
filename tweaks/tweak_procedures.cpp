// No OS code: apply and undo of one tweak.
#include "tweaks/tweak_procedures.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "core/activity_log/activity_log.h"
#include "core/powershell/runner.h"
#include "core/text/replace_all.h"
#include "platform/explorer_restart.h"
#include "tweaks/applied_state.h"
#include "tweaks/journal.h"
#include "tweaks/registry_path.h"
#include "tweaks/registry_value_text.h"
#include "tweaks/registry_writer.h"

namespace korvane::tweaks {
namespace {

std::mutex hooks_mutex;
SessionHooks& hooks() {
    static SessionHooks installed{platform::restart_explorer, platform::session_users};
    return installed;
}

SessionHooks current_hooks() {
    std::lock_guard lock(hooks_mutex);
    return hooks();
}

// Runs the script, answering whether it asked for an Explorer restart.
Result<bool, std::string> run_tweak_script(const std::string& tweak_id, const TweakDef& def,
                                           const std::optional<std::string>& script, ExplorerRestart restart) {
    if (!script || script->empty()) return false;
    const PreparedScript prepared =
        prepare_script(*script, def.needs_explorer_restart, restart == ExplorerRestart::DeferredToBatch);
    auto ran = powershell::run_script(prepared.text, tweak_id, script_timeout_secs(def));
    if (!ran) return fail(std::move(ran).error());
    return prepared.restart_after;
}

bool names_user_hive(const std::optional<std::string>& script) {
    if (!script) return false;
    std::string lower;
    for (const char c : *script) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    // HKCU:\..., Registry::HKEY_CURRENT_USER\..., [Microsoft.Win32.Registry]::CurrentUser
    return lower.find("hkcu:") != std::string::npos || lower.find("hkey_current_user") != std::string::npos ||
           lower.find("registry]::currentuser") != std::string::npos;
}

// Whether the entry's value still stands as apply writes it (the same type and bytes).
bool holds_what_apply_wrote(const RegEntry& entry) {
    namespace reg = platform::registry;
    const auto target = parse_registry_path(entry.path);
    const auto written = convert_value_text(entry.value, entry.type);
    if (!target || !written) return false;
    const auto key = reg::Key::open(target->hive, target->subkey, reg::Access::Read);
    if (!key) return false;
    const auto current = key->query_value(entry.name);
    return current && current->type == written->type && current->data == written->bytes;
}

// Undo's step for one entry: OriginalValue written back, or the value deleted for "<RemoveEntry>"
// and with it the keys that the journal's record of the value (when there is one) says apply created.
Result<void, std::string> put_back_original(const std::string& tweak_id, const RegEntry& entry,
                                            const journal::Record* record = nullptr) {
    if (entry.original_value == kRemoveEntry) {
        auto removed = delete_registry_value(entry.path, entry.name);
        if (!removed) return fail("[" + tweak_id + "] registry delete: " + removed.error());
        if (record != nullptr) journal::remove_created_keys(*record, entry);
        return {};
    }
    auto set = set_registry_value(entry.path, entry.name, entry.original_value, entry.type);
    if (!set) return fail("[" + tweak_id + "] registry restore: " + set.error());
    return {};
}

bool recorded_applied(const std::string& tweak_id) {
    const auto ids = applied_tweak_ids();
    return std::find(ids.begin(), ids.end(), tweak_id) != ids.end();
}

AppliedScope scope_of(const TweakDef& def) {
    return changes_user_settings(def) ? AppliedScope::User : AppliedScope::Machine;
}

// The value as the journal found it before the first apply: its type and bytes, or deleted.
// Written where the definition's entry names, never where the record says.
Result<void, std::string> put_back_recorded(const std::string& tweak_id, const RegEntry& entry,
                                            const journal::Record& record) {
    if (!record.previous) {
        auto removed = delete_registry_value(entry.path, entry.name);
        if (!removed) return fail("[" + tweak_id + "] registry delete: " + removed.error());
        journal::remove_created_keys(record, entry);
        return {};
    }
    auto set = set_registry_value_exact(entry.path, entry.name, *record.previous);
    if (!set) return fail("[" + tweak_id + "] registry restore: " + set.error());
    return {};
}

// The values are back by now, so a journal that cannot be changed does not fail the undo; it is
// said in the activity log. Records left behind steer nothing: a restore uses the records of an
// applied tweak only, and the next apply replaces those whose value is no longer the tweak's.
void forget_journal_records(const std::string& tweak_id) {
    if (auto forgotten = journal::forget(tweak_id); !forgotten) {
        (void)activity_log::append_log({"⚠ The change journal still holds the records of " + tweak_id +
                                         ", which will not be used again: " + forgotten.error()});
    }
}

// The Explorer restart a script asked for; one that fails is said, never dropped.
TweakDone restart_after_script(bool wanted, const SessionHooks& session) {
    if (!wanted) return {};
    auto restarted = session.restart_explorer();
    if (restarted) return {};
    return TweakDone{explorer_not_restarted_text(restarted.error())};
}

// What follows the values in undo and restore: the undo script, then the applied marker and the
// journal records go, then the Explorer restart the script asked for.
Result<TweakDone, std::string> finish_undo(const std::string& tweak_id, const TweakDef& def, ExplorerRestart restart,
                                      const SessionHooks& session) {
    auto ran = run_tweak_script(tweak_id, def, def.undo_script, restart);
    if (!ran) return fail(std::move(ran).error());
    forget_applied(tweak_id);
    forget_journal_records(tweak_id);
    return restart_after_script(*ran, session);
}

}  // namespace

std::string explorer_not_restarted_text(const std::string& reason) {
    return "Explorer was not restarted, so the change shows after the next sign-in. " + reason;
}

PreparedScript prepare_script(std::string_view script, bool needs_explorer_restart, bool defer_explorer_restart) {
    const bool deferred = needs_explorer_restart && defer_explorer_restart;
    const std::string_view stand_in = deferred ? kExplorerRestartDeferred : kExplorerRestartByCore;
    std::string text = text::replace_all(text::replace_all(script, kLongExplorerRestart, stand_in),
                                         kShortExplorerRestart, stand_in);
    const bool had_restart = text != script;
    return PreparedScript{std::move(text), had_restart && !deferred};
}

std::uint64_t script_timeout_secs(const TweakDef& def) {
    if (!def.script_timeout_secs) return kDefaultScriptTimeoutSecs;
    return std::max<std::uint64_t>(*def.script_timeout_secs, 1);
}

bool changes_user_settings(const TweakDef& def) {
    const bool user_value = std::any_of(def.registry.begin(), def.registry.end(), [](const RegEntry& entry) {
        const auto path = parse_registry_path(entry.path);
        return path && path->hive == platform::registry::Hive::CurrentUser;
    });
    return user_value || names_user_hive(def.apply_script) || names_user_hive(def.undo_script);
}

std::optional<std::string> per_user_refusal(const std::string& tweak_id, const TweakDef& def,
                                            const std::optional<platform::SessionUsers>& users) {
    if (!users || users->same_account || !changes_user_settings(def)) return std::nullopt;
    return "[" + tweak_id + "] per-user settings: Korvane is running as " + users->process_user +
           ", not as the signed-in user " + users->signed_in_user +
           ", so this change would go to the wrong account. Sign in to Windows with an administrator account to make "
           "it.";
}

Result<TweakDone, std::string> apply_tweak(const std::string& tweak_id, const TweakDef& def, ExplorerRestart restart,
                                      const std::optional<std::string>& option) {
    const SessionHooks session = current_hooks();
    if (auto refused = per_user_refusal(tweak_id, def, session.session_users())) return fail(std::move(*refused));
    // Write-ahead: a value that cannot be recorded is not changed.
    if (auto recorded = journal::record_before_apply(tweak_id, def, recorded_applied(tweak_id)); !recorded) {
        return fail("[" + tweak_id + "] change journal: " + recorded.error());
    }
    for (const RegEntry& entry : def.registry) {
        auto set = set_registry_value(entry.path, entry.name, entry.value, entry.type);
        if (!set) return fail("[" + tweak_id + "] registry: " + set.error());
    }
    auto ran = run_tweak_script(tweak_id, def, def.apply_script, restart);
    if (!ran) return fail(std::move(ran).error());
    record_applied(tweak_id, scope_of(def), def.definition_version, option);
    return restart_after_script(*ran, session);
}

Result<TweakDone, std::string> undo_tweak(const std::string& tweak_id, const TweakDef& def, ExplorerRestart restart) {
    const SessionHooks session = current_hooks();
    if (auto refused = per_user_refusal(tweak_id, def, session.session_users())) return fail(std::move(*refused));
    // Keys go only as the records of a tweak recorded applied say; a journal that cannot be read
    // removes none and fails nothing.
    std::vector<journal::Record> records;
    if (recorded_applied(tweak_id)) {
        if (auto found = journal::records_of(tweak_id)) records = std::move(found).value();
    }
    for (const RegEntry& entry : def.registry) {
        auto put_back = put_back_original(tweak_id, entry, journal::record_of(records, entry));
        if (!put_back) return fail(std::move(put_back).error());
    }
    return finish_undo(tweak_id, def, restart, session);
}

Result<TweakDone, std::string> restore_previous_values(const std::string& tweak_id, const TweakDef& def,
                                                  ExplorerRestart restart) {
    const SessionHooks session = current_hooks();
    if (auto refused = per_user_refusal(tweak_id, def, session.session_users())) return fail(std::move(*refused));
    // Only the records of a tweak recorded applied (for this account, when it is per user) are
    // its previous values; any others are left from an earlier apply and undo.
    std::vector<journal::Record> records;
    if (recorded_applied(tweak_id)) {
        auto found = journal::records_of(tweak_id);
        if (!found) return fail("[" + tweak_id + "] change journal: " + found.error());
        records = std::move(found).value();
    }
    // Only the values the definition names are written: a record of any other value is left alone.
    for (const RegEntry& entry : def.registry) {
        const auto found = std::find_if(records.begin(), records.end(),
                                        [&entry](const journal::Record& record) { return journal::same_value(record, entry); });
        auto put_back = found == records.end() ? put_back_original(tweak_id, entry) : put_back_recorded(tweak_id, entry, *found);
        if (!put_back) return fail(std::move(put_back).error());
    }
    return finish_undo(tweak_id, def, restart, session);
}

Result<DeprecatedUndo, std::string> undo_deprecated_tweak(const std::string& tweak_id, const TweakDef& def) {
    const SessionHooks session = current_hooks();
    if (auto refused = per_user_refusal(tweak_id, def, session.session_users())) return fail(std::move(*refused));
    DeprecatedUndo outcome;
    for (const RegEntry& entry : def.registry) {
        if (!holds_what_apply_wrote(entry)) {
            outcome.left_alone.push_back(entry.name);
            continue;
        }
        if (auto put_back = put_back_original(tweak_id, entry); !put_back) return fail(std::move(put_back).error());
    }
    bool restart = false;
    if (outcome.left_alone.empty()) {
        auto ran = run_tweak_script(tweak_id, def, def.undo_script, ExplorerRestart::DeferredToBatch);
        if (!ran) return fail(std::move(ran).error());
        restart = *ran;
    }
    // Either way the tweak is not Korvane's to restore again at the next launch.
    forget_applied(tweak_id);
    forget_journal_records(tweak_id);
    outcome.explorer_not_restarted = restart_after_script(restart, session).explorer_not_restarted;
    return outcome;
}

ScopedSessionHooks::ScopedSessionHooks(SessionHooks replacement) {
    std::lock_guard lock(hooks_mutex);
    previous_ = std::exchange(hooks(), std::move(replacement));
}

ScopedSessionHooks::~ScopedSessionHooks() {
    std::lock_guard lock(hooks_mutex);
    hooks() = std::move(previous_);
}

Result<void, std::string> restart_explorer() { return current_hooks().restart_explorer(); }

}  // namespace korvane::tweaks
