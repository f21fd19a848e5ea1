// No OS code: the window shell's updater operations, as bridge commands.
#include "core/bridge/command.h"

#include <mutex>
#include <optional>

#include "core/config/config.h"
#include "services/update/updater.h"

namespace korvane::services::update {
namespace {

// The update the last check found: the page installs "the update found at launch" and never
// hands the core an address or a signature of its own.
struct KeptOffer {
    std::mutex mutex;
    std::optional<UpdateOffer> offer;
    bool installing = false;
};

KeptOffer& kept() {
    static KeptOffer instance;
    return instance;
}

Reply check() {
    const app::Settings settings = app::load_settings();
    auto found = check_for_update(settings.service_url, app::version(), platform_key(), kCheckTimeout);
    if (!found) return fail("Update check failed: " + found.error());
    std::lock_guard lock(kept().mutex);
    kept().offer = *found;
    if (!found->has_value()) return Json{{"available", false}, {"version", std::string(app::version())}};
    const UpdateOffer& offer = **found;
    return Json{{"available", true}, {"version", offer.version}, {"notes", offer.notes}, {"pub_date", offer.pub_date}};
}

Reply install() {
    UpdateOffer offer;
    {
        std::lock_guard lock(kept().mutex);
        if (!kept().offer) return fail(std::string("Update failed: no update has been found to install"));
        if (kept().installing) return fail(std::string("Update failed: an update is already being installed"));
        kept().installing = true;
        offer = *kept().offer;
    }
    const auto done = [&]() -> Result<void, std::string> {
        auto installer = fetch_verified_package(offer, app::load_settings().update_pubkey);
        if (!installer) return fail(std::move(installer).error());
        return run_installer(*installer, quiet_install_arguments(), offer.version);
        // The sealed installer and its folder are removed here, whatever happened.
    }();
    std::lock_guard lock(kept().mutex);
    kept().installing = false;
    if (!done) return fail("Update failed: " + done.error());
    return Json(nullptr);
}

}  // namespace

// "update_check": GETs the manifest (8 s) and answers {"available": bool, "version", "notes",
// "pub_date"}; when an update is available it is kept for "update_install". Rejected with
// "Update check failed: <reason>".
Result<bridge::PreparedCommand, std::string> prepare_update_check(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{check, bridge::failed_with("Update check failed: ")};
}

// "update_install": downloads the update the last check kept, verifies it with the update key,
// runs the installer quietly as a process of its own and waits for it (updater.h); resolves null
// once the installer succeeded and the installed program carries the new version. The installer
// starts the new program itself; the page then closes this one ("window_close"). Rejected with
// "Update failed: <reason>", having run nothing unless the package verified.
Result<bridge::PreparedCommand, std::string> prepare_update_install(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{install, bridge::failed_with("Update failed: ")};
}

}  // namespace korvane::services::update
