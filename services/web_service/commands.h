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

}  // namespace korvane::services::web_service
