// No OS code: the window shell's updater operations, as bridge commands.
#pragma once

#include <string>

#include "core/bridge/command.h"

namespace korvane::services::update {

// "update_check": GETs the manifest (8 s) and answers {"available": bool, "version", "notes",
// "pub_date"}; when an update is available it is kept for "update_install". Rejected with
// "Update check failed: <reason>".
Result<bridge::PreparedCommand, std::string> prepare_update_check(const Json& args, bridge::Context& context);

// "update_install": downloads the update the last check kept, verifies it with the update key,
// runs the installer quietly as a process of its own and waits for it (updater.h); resolves null
// once the installer succeeded and the installed program carries the new version. The installer
// starts the new program itself; the page then closes this one ("window_close"). Rejected with
// "Update failed: <reason>", having run nothing unless the package verified.
Result<bridge::PreparedCommand, std::string> prepare_update_install(const Json& args, bridge::Context& context);

}  // namespace korvane::services::update
