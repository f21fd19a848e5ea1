// No OS code: the window shell's web-service operations, as bridge commands.
#include "core/bridge/command.h"

#include "core/config/config.h"
#include "services/web_service/service_data.h"

namespace korvane::services::web_service {

namespace {

// The page treats any failure as "no data" and shows nothing; the text is for the console.
bridge::PreparedCommand fetch_object(std::string_view path, std::string what) {
    return bridge::PreparedCommand{
        [path, what]() -> Reply {
            auto body = fetch_service_object(app::load_settings().service_url, path, kServiceDataTimeout);
            if (!body) return fail(what + " failed: " + body.error());
            return std::move(body).value();
        },
        bridge::failed_with(what + " failed: ")};
}

}  // namespace

// "fetch_games": the service's game list (a JSON object whose member names are the games Game
// Boost watches for); "fetch_tweak_stats": tweak id to the number of users who applied it. Each
// waits at most 6 s and is rejected, "<what> failed: <reason>", unless the answer is an object.
Result<bridge::PreparedCommand, std::string> prepare_fetch_games(const Json&, bridge::Context&) {
    return fetch_object(kGamesPath, "Game list request");
}

Result<bridge::PreparedCommand, std::string> prepare_fetch_tweak_stats(const Json&, bridge::Context&) {
    return fetch_object(kTweakStatsPath, "User counts request");
}

}  // namespace korvane::services::web_service
