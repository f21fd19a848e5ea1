// No OS code: switching one startup entry on or off through its StartupApproved value.
#include "services/startup_programs/switching.h"

#include <vector>

#include "platform/registry.h"
#include "services/startup_programs/approved_value.h"
#include "services/startup_programs/listing.h"
#include "services/startup_programs/registry_keys.h"

namespace korvane::services::startup_programs {
namespace {

namespace reg = platform::registry;

struct ApprovedKey {
    reg::Hive hive;
    std::string_view subkey;
    std::string_view open_error;   // followed by the system error text
    std::string_view write_error;  // the same
};

constexpr ApprovedKey kUserRun{reg::Hive::CurrentUser, kUserApprovedRunKey, "Cannot open HKCU StartupApproved: ",
                               "Set startup enabled: "};
constexpr ApprovedKey kMachineRun{reg::Hive::LocalMachine, kMachineApprovedRunKey,
                                  "Cannot open HKLM StartupApproved: ", "Set HKLM startup: "};
constexpr ApprovedKey kMachineRun32{reg::Hive::LocalMachine, kMachineApprovedRun32Key,
                                    "Cannot open HKLM StartupApproved: ", "Set HKLM startup: "};
constexpr ApprovedKey kUserFolder{reg::Hive::CurrentUser, kUserApprovedFolderKey,
                                  "Cannot open StartupApproved\\StartupFolder: ", "Set startup enabled: "};
constexpr ApprovedKey kMachineFolder{reg::Hive::LocalMachine, kMachineApprovedFolderKey,
                                     "Cannot open HKLM StartupApproved\\StartupFolder: ", "Set HKLM startup: "};

struct Target {
    const ApprovedKey* key;
    std::string value_name;
};

bool run_key_holds(std::string_view run_key, std::string_view name) {
    auto key = reg::Key::open(reg::Hive::LocalMachine, run_key, reg::Access::Read);
    return key && key->query_value(name).ok();
}

// Where Windows reads the entry's switch. A machine-wide entry may sit in the 64-bit Run key, in
// the 32-bit one or in both (the page shows both as "HKLM" under one name, so both are switched);
// one found in neither keeps the 64-bit key.
std::vector<Target> targets_for(std::string_view name, std::string_view hive) {
    if (hive == "Folder") return {{&kUserFolder, shortcut_value_name(name)}};
    if (hive == "FolderAll") return {{&kMachineFolder, shortcut_value_name(name)}};
    if (hive != "HKLM") return {{&kUserRun, std::string(name)}};
    std::vector<Target> targets;
    const bool in_64_bit = run_key_holds(kMachineRunKey, name);
    if (in_64_bit) targets.push_back({&kMachineRun, std::string(name)});
    if (run_key_holds(kMachineRun32Key, name)) targets.push_back({&kMachineRun32, std::string(name)});
    if (targets.empty()) targets.push_back({&kMachineRun, std::string(name)});
    return targets;
}

}  // namespace

Result<void, std::string> set_startup_enabled(std::string_view name, std::string_view hive, bool enabled) {
    const ApprovedValue value = approved_value(enabled);
    for (const Target& target : targets_for(name, hive)) {
        auto key = reg::Key::create(target.key->hive, target.key->subkey, reg::Access::Write);
        if (!key) return fail(std::string(target.key->open_error) + key.error().message);
        if (auto written = key->set_value(target.value_name, reg::type::kBinary, value); !written) {
            return fail(std::string(target.key->write_error) + written.error().message);
        }
    }
    return {};
}

}  // namespace korvane::services::startup_programs
