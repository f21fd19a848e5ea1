// No OS code: the update manifest and everything read from it before a download: the version
// (compared as the updater compares it), the installer's address (as the HTTP client vets it)
// and the signature (base64 of a .minisig, checked over the fixture message with the update
// key). Only the vendor's own signature, naming the offered version, is ever accepted.
#include <string>
#include <string_view>

#include "core/text/base64.h"
#include "fuzz/fixture_files.h"
#include "fuzz/fuzz_check.h"
#include "platform/http_url.h"
#include "services/signature/minisign_format.h"
#include "services/update/manifest.h"
#include "services/update/package_signature.h"
#include "services/update/version.h"

namespace {

namespace update = korvane::services::update;
namespace sig = korvane::services::signature;

struct Fixture {
    std::string package = korvane::fuzz::fixture("signatures/message.json");
    std::string public_key = korvane::fuzz::fixture("keys/update.pub");
    std::string signature = korvane::fuzz::fixture("signatures/message.json.update-key.minisig");
};

const Fixture& fixture() {
    static const Fixture loaded;
    return loaded;
}

void check_version(const std::string& version) {
    const auto parts = update::parse_version(version);
    FUZZ_CHECK(parts.has_value());
    FUZZ_CHECK(!parts->empty() && parts->size() <= 4);
    FUZZ_CHECK(!update::is_newer_version(version, version));
    // Extra ".0" parts name the same version.
    if (parts->size() < 4) FUZZ_CHECK(!update::is_newer_version(version + ".0", version));
    constexpr std::string_view kRunning = "0.1.79";
    FUZZ_CHECK(!(update::is_newer_version(version, kRunning) && update::is_newer_version(kRunning, version)));
}

void check_address(const std::string& url) {
    const auto address = korvane::platform::parse_http_url(url);
    if (!address) return;
    FUZZ_CHECK(!address->host.empty());
    FUZZ_CHECK(!address->target.empty() && address->target.front() == '/');
    FUZZ_CHECK(address->port != 0);
    // Plain http only ever reaches this machine.
    if (!address->secure) FUZZ_CHECK(korvane::platform::is_loopback_host(address->host));
    FUZZ_CHECK(address->host.find('@') == std::string::npos);
}

void check_signature(const update::UpdateOffer& offer) {
    const Fixture& known = fixture();
    const auto accepted = update::verify_package(known.package, offer.signature, known.public_key, offer.version);
    if (!accepted) {
        FUZZ_CHECK(!accepted.error().empty());
        return;
    }
    const auto text = korvane::text::base64_decode(offer.signature);
    FUZZ_CHECK(text.has_value());
    const auto file = sig::parse_signature_file(*text);
    const auto genuine = sig::parse_signature_file(known.signature);
    FUZZ_CHECK(file.ok() && genuine.ok());
    FUZZ_CHECK(file->signature == genuine->signature);
    FUZZ_CHECK(file->trusted_comment == genuine->trusted_comment);
    FUZZ_CHECK(update::comment_names_version(file->trusted_comment, offer.version));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = korvane::fuzz::as_text(data, size);
    for (const std::string_view platform : {"windows-x86_64", "linux-x86_64"}) {
        const auto offer = update::read_manifest_text(text, platform);
        if (!offer) {
            FUZZ_CHECK(!offer.error().empty());
            continue;
        }
        check_version(offer->version);
        check_address(offer->url);
        check_signature(*offer);
    }
    return 0;
}
