// No OS code: the window shell's web-service operations, as bridge commands.
#include "services/web_service/commands.h"

#include "core/config/config.h"
#include "services/web_service/catalogue_refresh.h"
#include "services/web_service/service_data.h"

namespace korvane::services::web_service {

Result<bridge::PreparedCommand, std::string> prepare_fetch_catalogue(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{
        []() -> Reply {
            const app::Settings settings = app::load_settings();
            auto fetched = fetch_catalogue(settings.service_url, settings.catalogue_pubkey, kCatalogueRefreshTimeout);
            if (!fetched) return fail(std::move(fetched).error());
            return Json{{"catalogue", std::move(fetched->catalogue)}, {"signature", std::move(fetched->signature)}};
        },
        [](const std::string& reason) -> Reply { return fail("Catalogue refresh failed: " + reason); }};
}

Result<bridge::PreparedCommand, std::string> prepare_verify_catalogue(const Json& args, bridge::Context&) {
    constexpr std::string_view kName = "verify_catalogue";
    auto catalogue = bridge::read_arg(args, "catalogue", kName, bridge::read_string);
    if (!catalogue) return fail(std::move(catalogue).error());
    auto signature = bridge::read_arg(args, "signature", kName, bridge::read_string);
    if (!signature) return fail(std::move(signature).error());
    return bridge::PreparedCommand{
        [catalogue = std::move(catalogue).value(), signature = std::move(signature).value()]() -> Reply {
            return Json(catalogue_verifies(catalogue, signature, app::load_settings().catalogue_pubkey));
        },
        [](const std::string& reason) -> Reply { return fail("verify_catalogue failed: " + reason); }};
}

namespace {

// The page treats any failure as "no data" and shows nothing; the text is for the console.
bridge::PreparedCommand fetch_object(std::string_view path, std::string what) {
    return bridge::PreparedCommand{
        [path, what]() -> Reply {
            auto body = fetch_service_object(app::load_settings().service_url, path, kServiceDataTimeout);
            if (!body) return fail(what + " failed: " + body.error());
            return std::move(body).value();
        },
        [what](const std::string& reason) -> Reply { return fail(what + " failed: " + reason); }};
}

}  // namespace

Result<bridge::PreparedCommand, std::string> prepare_fetch_games(const Json&, bridge::Context&) {
    return fetch_object(kGamesPath, "Game list request");
}

Result<bridge::PreparedCommand, std::string> prepare_fetch_tweak_stats(const Json&, bridge::Context&) {
    return fetch_object(kTweakStatsPath, "User counts request");
}

}  // namespace korvane::services::web_service
