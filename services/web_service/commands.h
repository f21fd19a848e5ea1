// No OS code: the window shell's web-service operations, as bridge commands.
#pragma once

#include <string>

#include "core/bridge/command.h"

namespace korvane::services::web_service {

// "fetch_catalogue": {"catalogue": <body text>, "signature": <.minisig text>} when the service's
// catalogue verifies with the catalogue key; rejected with "Catalogue refresh failed: ..." else.
Result<bridge::PreparedCommand, std::string> prepare_fetch_catalogue(const Json& args, bridge::Context& context);

// "verify_catalogue" {"catalogue": string, "signature": string}: true only when the signature
// verifies over the catalogue text with the catalogue key.
Result<bridge::PreparedCommand, std::string> prepare_verify_catalogue(const Json& args, bridge::Context& context);

// "fetch_games": the service's game list (a JSON object whose member names are the games Game
// Boost watches for); "fetch_tweak_stats": tweak id to the number of users who applied it. Each
// waits at most 6 s and is rejected, "<what> failed: <reason>", unless the answer is an object.
Result<bridge::PreparedCommand, std::string> prepare_fetch_games(const Json& args, bridge::Context& context);
Result<bridge::PreparedCommand, std::string> prepare_fetch_tweak_stats(const Json& args, bridge::Context& context);

}  // namespace korvane::services::web_service
