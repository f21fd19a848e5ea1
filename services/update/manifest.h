// No OS code: the update manifest the web service publishes at /api/update.json.
#pragma once

#include <string>
#include <string_view>

#include "core/bridge/json.h"
#include "platform/result.h"

namespace korvane::services::update {

inline constexpr std::string_view kManifestPath = "/api/update.json";

// What the manifest offers this platform.
struct UpdateOffer {
    std::string version;
    std::string notes;
    std::string pub_date;
    std::string url;        // the installer to download
    std::string signature;  // base64 of the installer's .minisig text
};

// {"version", "notes", "pub_date", and either "platforms": {<platform>: {"url", "signature"}}
// or top-level "url" and "signature"}. "version" must read as a version (version.h); "notes"
// and "pub_date" may be missing or null; every other member is ignored. "platforms", when
// present, is the only place looked at: a manifest without an entry for `platform` offers
// nothing to it. The refusal is a lower-case reason such as "the manifest has no entry for
// windows-x86_64".
Result<UpdateOffer, std::string> read_manifest(const Json& manifest, std::string_view platform);

// The same from the manifest's text.
Result<UpdateOffer, std::string> read_manifest_text(std::string_view text, std::string_view platform);

}  // namespace korvane::services::update
