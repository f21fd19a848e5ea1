// No OS code: the maintenance actions' bridge commands.
#include "core/bridge/command.h"

#include "platform/registry.h"
#include "platform/power.h"
#include "platform/session_user.h"
#include "services/maintenance/clear_temp.h"
#include "services/maintenance/elevation.h"
#include "services/maintenance/free_ram.h"
#include "tweaks/tweak_procedures.h"

namespace korvane::services::maintenance {

using Prepared = Result<bridge::PreparedCommand, std::string>;
namespace {

template <class T>
Reply reply_from(Result<T, std::string> result) {
    if (!result) return fail(std::move(result).error());
    return Json(std::move(result).value());
}

}  // namespace

// HKLM\SOFTWARE\Policies\Microsoft\Windows: elevation as the core needs it is whether machine-wide
// policy keys can be written, so the key is opened for writing rather than the token asked.
constexpr std::string_view kMachinePolicyKey = "SOFTWARE\\Policies\\Microsoft\\Windows";

bool machine_policy_keys_writable() {
    namespace reg = platform::registry;
    return reg::Key::open(reg::Hive::LocalMachine, kMachinePolicyKey, reg::Access::Write).ok();
}

// Booleans; never reject.
Prepared prepare_is_elevated(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{[] { return Reply(Json(machine_policy_keys_writable())); }};
}

Prepared prepare_is_laptop(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{
        [] { return Reply(Json(platform::has_system_battery(platform::read_battery_flag()))); }};
}

// Reject with the PowerShell runner's text.
Prepared prepare_free_system_ram(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{[] { return reply_from(free_system_ram()); }};
}

Prepared prepare_clear_temp_files(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{[] { return reply_from(clear_temp_files(platform::session_users())); }};
}

Prepared prepare_restart_explorer(const Json&, bridge::Context&) {
    // The core restarts Explorer itself (not an elevated PowerShell): this session's shell only,
    // coming back with the signed-in user's own rights. Nothing to print: the answer is "".
    return bridge::PreparedCommand{[] {
        auto restarted = tweaks::restart_explorer();
        if (!restarted) return Reply(fail(std::move(restarted).error()));
        return Reply(Json(""));
    }};
}

}  // namespace korvane::services::maintenance
