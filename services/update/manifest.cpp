// No OS code: the update manifest the web service publishes at /api/update.json.
#include "services/update/manifest.h"

#include "core/bridge/bounded_json.h"
#include "services/update/version.h"

namespace korvane::services::update {
namespace {

using Reason = Result<std::string, std::string>;

// A manifest is a few hundred bytes and three levels deep; the check's request is capped alike.
constexpr std::size_t kManifestTextMaxBytes = 64 * 1024;
// Leaves room above the three levels a manifest uses, while the reader still has a bound on
// nesting.
constexpr std::size_t kManifestTextMaxDepth = 8;

// A missing member and a null one are the same: an error when required, otherwise an empty string.
// A value of another type is an error even for an optional member. The place named by the caller
// goes into the message, as in: the manifest has no "version".
Reason string_member(const Json& object, std::string_view key, bool required, std::string_view where) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        if (!required) return std::string();
        return fail(std::string(where) + " has no \"" + std::string(key) + "\"");
    }
    if (!found->is_string()) return fail("\"" + std::string(key) + "\" in " + std::string(where) + " is not a string");
    return found->get<std::string>();
}

}  // namespace

// The first fault found ends the reading, so an offer is returned only when complete.
Result<UpdateOffer, std::string> read_manifest(const Json& manifest, std::string_view platform) {
    if (!manifest.is_object()) return fail(std::string("the manifest is not a JSON object"));
    UpdateOffer offer;
    auto version = string_member(manifest, "version", true, "the manifest");
    if (!version) return fail(std::move(version).error());
    // The parsed form serves only as a test; the offer keeps the text as published.
    if (!parse_version(*version)) return fail("the manifest's version \"" + *version + "\" is not a version number");
    offer.version = std::move(version).value();
    auto notes = string_member(manifest, "notes", false, "the manifest");
    if (!notes) return fail(std::move(notes).error());
    offer.notes = std::move(notes).value();
    auto pub_date = string_member(manifest, "pub_date", false, "the manifest");
    if (!pub_date) return fail(std::move(pub_date).error());
    offer.pub_date = std::move(pub_date).value();

    // Points at the object that holds the url and signature: the manifest itself, unless it has a
    // "platforms" member. It refers into the manifest and copies nothing.
    const Json* entry = &manifest;
    std::string where = "the manifest";
    if (const auto platforms = manifest.find("platforms"); platforms != manifest.end() && !platforms->is_null()) {
        if (!platforms->is_object()) return fail(std::string("\"platforms\" in the manifest is not an object"));
        const auto own = platforms->find(platform);
        // There is no falling back to a url at the top level once platforms are listed.
        if (own == platforms->end()) return fail("the manifest has no entry for " + std::string(platform));
        if (!own->is_object()) return fail("the manifest's entry for " + std::string(platform) + " is not an object");
        entry = &*own;
        where = "the entry for " + std::string(platform);
    }
    // Both members must come from the same object, so a signature is not paired with another
    // platform's url.
    auto url = string_member(*entry, "url", true, where);
    if (!url) return fail(std::move(url).error());
    auto signature = string_member(*entry, "signature", true, where);
    if (!signature) return fail(std::move(signature).error());
    offer.url = std::move(url).value();
    offer.signature = std::move(signature).value();
    return offer;
}

// Applies the limits of 65,536 bytes and 8 levels while the text is read, before read_manifest
// looks at a member.
Result<UpdateOffer, std::string> read_manifest_text(std::string_view text, std::string_view platform) {
    const auto manifest = bridge::read_bounded_json(text, {kManifestTextMaxBytes, kManifestTextMaxDepth});
    if (!manifest) return fail("the manifest " + manifest.error().reason);
    return read_manifest(*manifest, platform);
}

}  // namespace korvane::services::update
