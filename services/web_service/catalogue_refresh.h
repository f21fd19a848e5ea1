// No OS code: fetching the signed tweak catalogue from the web service and checking it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace korvane::services::web_service {

inline constexpr std::string_view kCataloguePath = "/api/tweaks";
// A minisign signature over the exact bytes served at kCataloguePath.
inline constexpr std::string_view kCatalogueSignaturePath = "/api/tweaks.minisig";
// For both requests together.
inline constexpr std::chrono::milliseconds kCatalogueRefreshTimeout{8000};

struct FetchedCatalogue {
    std::string catalogue;  // the body, byte for byte
    std::string signature;  // the .minisig text
    std::string trusted_comment;  // covered by the signature; carries "version:<n>"
};

// GETs the catalogue, then its signature, from `service_url` within `timeout` altogether, and
// answers them only when both answered with a success status and the signature verifies over
// the catalogue's bytes with `public_key` (a key line or public key file). The refusal reads
// "Catalogue refresh failed: <reason>", e.g. "Catalogue refresh failed: HTTP 503".
Result<FetchedCatalogue, std::string> fetch_catalogue(std::string_view service_url, std::string_view public_key,
                                                      std::chrono::milliseconds timeout);

// The signed trusted comment of `signature` over `catalogue`, when it verifies with `public_key`;
// the refusal is the reason.
Result<std::string, std::string> verified_comment(std::string_view catalogue, std::string_view signature,
                                                  std::string_view public_key);

}  // namespace korvane::services::web_service
