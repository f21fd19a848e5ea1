// No OS code: the refreshed catalogue, from the web service to the catalogue in use. The core
// fetches it and checks its signature itself; the signed trusted comment names the catalogue's
// version ("version:<n>"), and a catalogue older than the built-in one or than the last one
// accepted is refused, so an old signed catalogue cannot be served again to take back a fix. The
// accepted catalogue and its signature are kept where only administrators can write:
//   <machine data folder>\catalogue.json, catalogue.minisig
// and checked again (signature, version, registry keys) when the next start takes them up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/bridge/json.h"
#include "platform/result.h"

namespace korvane::services::web_service {

inline constexpr std::string_view kKeptCatalogueName = "catalogue.json";
inline constexpr std::string_view kKeptSignatureName = "catalogue.minisig";

// The whole number after "version:" in a trusted comment (a word of its own), or nothing.
std::optional<std::uint32_t> catalogue_version_in(std::string_view trusted_comment);

// Checks a signed catalogue and makes it the catalogue in use; the refusal says why.
Result<void, std::string> accept_signed_catalogue(std::string_view catalogue, std::string_view signature,
                                                  std::string_view public_key);

// refresh_catalogue: fetch, check and adopt, then keep it for the next start. Answers what
// get_catalogue answers; the refusal reads "Catalogue refresh failed: <reason>".
Result<Json, std::string> refresh_catalogue(std::string_view service_url, std::string_view public_key);

// Start-up: takes up the catalogue kept by an earlier refresh when it still passes every check.
// Answers why it was not taken up, or nothing when it was (or none was kept).
std::optional<std::string> take_up_kept_catalogue(std::string_view public_key);

}  // namespace korvane::services::web_service
