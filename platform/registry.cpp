// No OS code: registry helpers shared by both hosts.
#include "platform/registry.h"

namespace korvane::platform::registry {

std::string_view hive_full_name(Hive hive) {
    switch (hive) {
        case Hive::ClassesRoot: return "HKEY_CLASSES_ROOT";
        case Hive::CurrentUser: return "HKEY_CURRENT_USER";
        case Hive::LocalMachine: return "HKEY_LOCAL_MACHINE";
        case Hive::Users: return "HKEY_USERS";
    }
    return "";
}

}  // namespace korvane::platform::registry
