// No OS code: the catalogue at start-up.
#include "app/catalogue_start.h"

#include "build_settings.h"
#include "core/config/config.h"
#include "services/tweak_workflow/record_migration.h"
#include "services/web_service/catalogue_store.h"
#include "shell/assets.h"
#include "tweaks/catalogue_in_use.h"

namespace korvane::app {

std::optional<std::string> start_catalogue() {
    const auto asset = shell::find_asset("/catalogue.json");
    if (!asset) return std::string("the built-in catalogue is missing from this build");
    auto builtin = tweaks::parse_catalogue(asset->body);
    if (!builtin) return "the built-in catalogue cannot be read: " + builtin.error();
    tweaks::install_builtin_catalogue(std::move(builtin).value(), KORVANE_BUILD_CATALOGUE_VERSION);
    // A kept catalogue that no longer passes (another key, an older version) is simply not used.
    (void)services::web_service::take_up_kept_catalogue(load_settings().catalogue_pubkey);
    // Records left in the account's profile by earlier versions move to the machine's, checked
    // against the catalogue just settled.
    (void)services::tweak_workflow::move_records_from_profile();
    return std::nullopt;
}

}  // namespace korvane::app
