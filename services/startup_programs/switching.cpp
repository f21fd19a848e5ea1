// No OS code: switching one startup entry on or off through its StartupApproved value.
#include "services/startup_programs/switching.h"

#include "platform/registry.h"
#include "services/startup_programs/approved_value.h"
#include "services/startup_programs/registry_keys.h"

namespace korvane::startup_programs {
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
constexpr ApprovedKey kUserFolder{reg::Hive::CurrentUser, kUserApprovedFolderKey,
                                  "Cannot open StartupApproved\\StartupFolder: ", "Set startup enabled: "};

const ApprovedKey& approved_key_for(std::string_view hive) {
    if (hive == "Folder" || hive == "FolderAll") return kUserFolder;
    if (hive == "HKLM") return kMachineRun;
    return kUserRun;
}

}  // namespace

Result<void, std::string> set_startup_enabled(std::string_view name, std::string_view hive, bool enabled) {
    const ApprovedKey& target = approved_key_for(hive);
    auto key = reg::Key::create(target.hive, target.subkey, reg::Access::All);
    if (!key) return fail(std::string(target.open_error) + key.error().message);
    const ApprovedValue value = approved_value(enabled);
    if (auto written = key->set_value(name, reg::type::kBinary, value); !written) {
        return fail(std::string(target.write_error) + written.error().message);
    }
    return {};
}

}  // namespace korvane::startup_programs
