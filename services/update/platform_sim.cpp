// Simulated host only: the update package is a program of the simulated host.
#include "services/update/updater.h"

namespace korvane::services::update {

std::string_view platform_key() { return "linux-x86_64"; }
std::string_view installer_file_name() { return "korvane-update"; }
std::vector<std::string> quiet_install_arguments() { return {"--quiet"}; }

}  // namespace korvane::services::update
