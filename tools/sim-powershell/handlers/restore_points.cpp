// Simulated host only: the restore-point scripts, answered from copies of the simulated registry.
#include <charconv>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/sim/sim_root.h"
#include "services/restore_points/scripts.h"
#include "tools/sim-powershell/handler.h"
#include "tools/sim-powershell/handlers/restore_point_store.h"

namespace korvane::sim_powershell {
namespace {

namespace reg = platform::registry;
namespace rp = services::restore_points;

// HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\SystemRestore
//   SystemRestorePointCreationFrequency = REG_DWORD minutes between points (0: no wait)
constexpr std::string_view kSystemRestoreKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SystemRestore";
constexpr std::string_view kCreationFrequencyValue = "SystemRestorePointCreationFrequency";
constexpr std::string_view kCreatedDescription = "Korvane System Restore Point";
// HKLM\SOFTWARE\Policies\Microsoft\Windows NT\SystemRestore
//   DisableSR = REG_DWORD 1: Group Policy has turned System Restore off
constexpr std::string_view kPolicyKey = "SOFTWARE\\Policies\\Microsoft\\Windows NT\\SystemRestore";
constexpr std::string_view kDisableValue = "DisableSR";

bool turned_off_by_policy() {
    auto key = reg::Key::open(reg::Hive::LocalMachine, kPolicyKey, reg::Access::Read);
    if (!key) return false;
    auto value = key->query_value(kDisableValue);
    return value && value->type == reg::type::kDword && value->data.size() == 4 && value->data[0] == 1 &&
           value->data[1] == 0 && value->data[2] == 0 && value->data[3] == 0;
}

bool is_create(std::string_view script) { return script == rp::kCreateScript; }
bool is_list(std::string_view script) { return script == rp::kListScript; }

// The number the restore script was built with, when `script` is exactly that script.
std::optional<std::uint32_t> restore_target(std::string_view script) {
    if (!script.starts_with(rp::kRestoreScriptHead)) return std::nullopt;
    const std::string_view rest = script.substr(rp::kRestoreScriptHead.size());
    std::uint32_t seq = 0;
    const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), seq);
    if (parsed.ec != std::errc() || rp::restore_script(seq) != script) return std::nullopt;
    return seq;
}

bool is_restore(std::string_view script) { return restore_target(script).has_value(); }

// A non-elevated Windows PowerShell gets these from the first and last line of the script.
int create(std::string_view, std::ostream&, std::ostream& err) {
    if (!platform::sim::machine_facts().is_elevated()) {
        err << "Set-ItemProperty : Requested registry access is not allowed.\n"
            << "Checkpoint-Computer : This command requires administrator privileges.\n";
        return 1;
    }
    auto key = reg::Key::create(reg::Hive::LocalMachine, kSystemRestoreKey, reg::Access::All);
    const std::uint8_t zero[4] = {0, 0, 0, 0};
    if (!key || !key->set_value(kCreationFrequencyValue, reg::type::kDword, zero)) {
        err << "Set-ItemProperty : Requested registry access is not allowed.\n";
        return 1;
    }
    // Checkpoint-Computer then makes nothing and only warns: the script still exits with 0.
    if (turned_off_by_policy()) {
        err << "WARNING: System Restore is turned off by Group Policy. No restore point was created.\n";
        return 0;
    }
    if (!make_restore_point(std::string(kCreatedDescription))) {
        err << "Checkpoint-Computer : The restore point could not be created.\n";
        return 1;
    }
    return 0;
}

// The description escaped as the listing script does it: backslashes doubled, double quotes
// preceded by a backslash, nothing else.
std::string script_escaped(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\' || c == '"') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

int list(std::string_view, std::ostream& out, std::ostream& err) {
    if (!platform::sim::machine_facts().is_elevated()) {
        err << "Get-ComputerRestorePoint : Access denied\n";
        out << "[]\n";
        return 0;
    }
    const auto points = stored_restore_points();
    if (points.empty()) {
        out << "[]\n";
        return 0;
    }
    std::string items;
    for (const StoredRestorePoint& point : points) {
        if (!items.empty()) items += ',';
        items += "{\"seq\":" + std::to_string(point.seq) + ",\"desc\":\"" + script_escaped(point.description) +
                 "\",\"time\":\"" + point.creation_time + "\"}";
    }
    out << '[' << items << "]\n";
    return 0;
}

// On Windows the computer then restarts; here the registry is simply back as it was.
int restore(std::string_view script, std::ostream&, std::ostream& err) {
    const std::uint32_t seq = *restore_target(script);
    if (restore_registry(seq)) return 0;
    // What PowerShell prints for the script's throw.
    const std::string message = "Restore point " + std::to_string(seq) + " not found";
    const std::string thrown = "throw \"" + message + "\"";
    err << message << "\n"
        << "At line:2 char:17\n"
        << "+ if (-not $rp) { " << thrown << " }\n"
        << "+                 " << std::string(thrown.size(), '~') << "\n"
        << "    + CategoryInfo          : OperationStopped: (" << message << ":String) [], RuntimeException\n"
        << "    + FullyQualifiedErrorId : " << message << "\n";
    return 1;
}

}  // namespace

void add_restore_point_handlers(std::vector<Handler>& handlers) {
    handlers.push_back({"restore_point", is_create, create});
    handlers.push_back({"restore_points", is_list, list});
    handlers.push_back({"system_restore", is_restore, restore});
}

}  // namespace korvane::sim_powershell
