// No OS code: applying and undoing one tweak's definition.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/session_user.h"
#include "tweaks/records.h"

namespace korvane::tweaks {

inline constexpr std::string_view kLongExplorerRestart =
    "Stop-Process -Name explorer -Force; Start-Process explorer; Start-Sleep -Milliseconds 1500; "
    "(New-Object -ComObject Shell.Application).Windows() | ForEach-Object { $_.Quit() }";
inline constexpr std::string_view kShortExplorerRestart = "Stop-Process -Name explorer -Force; Start-Process explorer";
inline constexpr std::string_view kExplorerRestartDeferred = "Write-Host 'Explorer restart deferred by Korvane batch'";
// What stands in a script for a restart that the core performs itself once the script has run:
// an elevated PowerShell would end every user's Explorer and bring the desktop back elevated.
inline constexpr std::string_view kExplorerRestartByCore = "Write-Host 'Explorer is restarted by Korvane after this script'";

inline constexpr std::uint64_t kDefaultScriptTimeoutSecs = 180;

struct PreparedScript {
    std::string text;
    bool restart_after = false;  // the core restarts Explorer once the script has succeeded

    bool operator==(const PreparedScript&) const = default;
};

// Every Explorer restart in the script (the long form first, since it begins with the short one)
// is taken out of it: with both flags set it becomes the deferral notice (the batch restarts
// Explorer at its end); otherwise it becomes kExplorerRestartByCore and restart_after is set.
// Restarts in any other wording run as written.
PreparedScript prepare_script(std::string_view script, bool needs_explorer_restart, bool defer_explorer_restart);

// The definition's time-out, 0 raised to 1; 180 s when it gives none.
std::uint64_t script_timeout_secs(const TweakDef& def);

// Whether the definition changes the user's own settings: a registry value under HKCU, or a
// script that names that hive.
bool changes_user_settings(const TweakDef& def);

// When Korvane runs as another account than the signed-in user's (a standard user elevated it
// with an administrator's password), HKCU and the profile are the administrator's: a per-user
// tweak would change the wrong account, so it is refused with this text. Nothing otherwise.
std::optional<std::string> per_user_refusal(const std::string& tweak_id, const TweakDef& def,
                                            const std::optional<platform::SessionUsers>& users);

// When a script's own Explorer restart happens: right after the script (the core restarts Explorer),
// or at the end of the batch the tweak is part of, for a definition that declares
// needs_explorer_restart.
enum class ExplorerRestart { AfterScript, DeferredToBatch };

// What a tweak's apply or undo has to say beside its success: the Explorer restart that its script
// asked for and that did not happen (the values are written; Explorer shows them at the next
// sign-in). The text is for the user.
struct TweakDone {
    std::optional<std::string> explorer_not_restarted;

    bool operator==(const TweakDone&) const = default;
};

// The warning for a restart that failed with `reason`.
std::string explorer_not_restarted_text(const std::string& reason);

// The change journal's record of each value first (written to disk before any value changes),
// then the registry values in list order, then the apply script, then the applied marker, then the
// Explorer restart the script asked for. Nothing is rolled back: a failure keeps what was written
// before it and records nothing. A restart that fails leaves the tweak applied (its settings are
// written; they show at the next sign-in) and is answered as the warning. `option` is recorded
// with the applied marker.
Result<TweakDone, std::string> apply_tweak(const std::string& tweak_id, const TweakDef& def, ExplorerRestart restart,
                                      const std::optional<std::string>& option = std::nullopt);

// Each entry's OriginalValue written back (or the value deleted for "<RemoveEntry>") in list order,
// then the undo script, then the marker and the tweak's journal records are removed, then the Explorer restart as for apply.
// A deleted value takes with it the keys that its journal record says apply created, once they are
// empty; without a record no key is removed.
Result<TweakDone, std::string> undo_tweak(const std::string& tweak_id, const TweakDef& def, ExplorerRestart restart);

// Like undo, but each value goes back to what the change journal recorded before the tweak was
// first applied: the exact type and bytes, or deleted when it was absent (with the keys apply
// created for it, once they are empty). Only the values the
// definition names are written, at the definition's path; a recorded value it does not name is
// left alone. An entry the journal holds nothing for (applied before the journal kept it), and
// every entry of a tweak that is not recorded applied (its records are stale), is put back as
// undo does; HKCU records of other accounts never count. Then the undo script, then the marker
// and the tweak's journal records are removed. A failure keeps the tweak applied and its records.
Result<TweakDone, std::string> restore_previous_values(const std::string& tweak_id, const TweakDef& def,
                                                  ExplorerRestart restart);

struct DeprecatedUndo {
    std::vector<std::string> left_alone;  // names of the values changed since the apply
    std::optional<std::string> explorer_not_restarted;
};

// The launch's restore of a deprecated tweak, which a marker alone starts: each value is put back
// as undo does only while it still holds what apply writes (type and bytes); a value changed
// since (by an administrator, by Windows) is left alone and named. The undo script runs (with
// its Explorer restart deferred) only when no value was left alone. The marker and the journal
// records go in either case.
Result<DeprecatedUndo, std::string> undo_deprecated_tweak(const std::string& tweak_id, const TweakDef& def);

// What the tweak engine asks of the desktop session. By default the platform's own.
struct SessionHooks {
    std::function<Result<void, std::string>()> restart_explorer;
    std::function<std::optional<platform::SessionUsers>()> session_users;
};

// Puts `hooks` in place of the platform's for as long as it lives, so that tests never restart
// the shell of the machine they run on. Not for use while tweaks run.
class ScopedSessionHooks {
public:
    explicit ScopedSessionHooks(SessionHooks hooks);
    ~ScopedSessionHooks();
    ScopedSessionHooks(const ScopedSessionHooks&) = delete;
    ScopedSessionHooks& operator=(const ScopedSessionHooks&) = delete;

private:
    SessionHooks previous_;
};

// Restarts this session's Explorer for its signed-in user (platform::restart_explorer, or the
// hook in place).
Result<void, std::string> restart_explorer();

}  // namespace korvane::tweaks
