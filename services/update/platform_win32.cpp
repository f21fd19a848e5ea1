// Windows only: the update package is KorvaneSetup.exe, an NSIS installer.
#include "services/update/updater.h"

namespace korvane::services::update {

std::string_view platform_key() { return "windows-x86_64"; }
std::string_view installer_file_name() { return "KorvaneSetup.exe"; }
// NSIS reads "/S" (upper case, a word of its own) as the silent install.
std::vector<std::string> quiet_install_arguments() { return {"/S"}; }

}  // namespace korvane::services::update
