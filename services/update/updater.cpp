// No OS code: finding, fetching, checking and running an update.
#include "services/update/updater.h"

#include <thread>

#include "platform/http_client.h"
#include "platform/http_url.h"
#include "platform/detached_process.h"
#include "services/update/package_signature.h"
#include "services/update/version.h"

namespace korvane::services::update {
namespace {

using Clock = std::chrono::steady_clock;

// A manifest is a few hundred bytes.
constexpr std::size_t kMaxManifestBytes = 64 * 1024;
// The pause between two looks at the installer, so its end is noticed up to about this much late.
constexpr std::chrono::milliseconds kInstallerPoll{100};

// Joins base and path with exactly one slash: "host//" and "/api/update.json" give
// "host/api/update.json". The path must bring its own leading slash.
std::string endpoint(std::string_view service_url, std::string_view path) {
    while (service_url.ends_with('/')) service_url.remove_suffix(1);
    return std::string(service_url) + std::string(path);
}

// Shared by the manifest check and the package download, which differ only in time-out and size
// cap. Transport errors, redirects and other unsuccessful statuses all come back as text, so
// callers only ever see a successful body.
Result<std::string, std::string> get(const std::string& url, std::chrono::milliseconds timeout, std::size_t max_bytes) {
    platform::HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    request.max_response_bytes = max_bytes;
    auto response = platform::send_http_request(request);
    if (!response) return fail(std::move(response).error().message);
    // Tested before the general status check, so that a 302 gets this explanation instead of a
    // bare "HTTP 302".
    if (response->status >= 300 && response->status <= 399) {
        return fail("the server redirected the request (HTTP " + std::to_string(response->status) + "); redirects are not followed");
    }
    if (!response->is_success()) return fail("HTTP " + std::to_string(response->status));
    // A member is not moved implicitly on return; the explicit move spares a copy of what may be a
    // package of many MiB.
    return std::move(response->body);
}

}  // namespace

// Nothing but the manifest is downloaded here; the offer's address and signature are passed on
// unchecked, and fetch_verified_package checks them.
Result<std::optional<UpdateOffer>, std::string> check_for_update(std::string_view service_url,
                                                                 std::string_view current_version,
                                                                 std::string_view platform,
                                                                 std::chrono::milliseconds timeout) {
    auto body = get(endpoint(service_url, kManifestPath), timeout, kMaxManifestBytes);
    if (!body) return fail(std::move(body).error());
    auto offer = read_manifest_text(*body, platform);
    if (!offer) return fail(std::move(offer).error());
    // Also taken when `current_version` does not read as a version, because is_newer_version is
    // then false: the caller sees "no update", not an error.
    if (!is_newer_version(offer->version, current_version)) return std::optional<UpdateOffer>();
    return std::optional<UpdateOffer>(std::move(offer).value());
}

// The order matters: address, download, signature, then disk. Each step returns its own reason,
// and the file handed out has been compared with the very buffer whose signature was checked.
Result<platform::SealedFile, std::string> fetch_verified_package(const UpdateOffer& offer,
                                                                 std::string_view public_key,
                                                                 const DownloadLimits& limits) {
    // The client refuses such addresses too; saying so here names the address.
    if (auto address = platform::parse_http_url(offer.url); !address) return fail(std::move(address).error());
    // The whole package stays in memory until the end, since it is needed for the signature, for
    // the write and for the comparison with what was read back.
    auto package = get(offer.url, limits.timeout, limits.max_bytes);
    if (!package) return fail(std::move(package).error());
    // Refused packages never touch the disk.
    if (auto verified = verify_package(*package, offer.signature, public_key, offer.version); !verified) {
        return fail(std::move(verified).error());
    }
    auto sealed = platform::SealedFile::create(installer_file_name(), *package);
    if (!sealed) return fail("the installer could not be saved: " + sealed.error().message);
    // What runs is what is on disk under the seal; it must be what was checked.
    auto on_disk = sealed->read_back(limits.max_bytes);
    if (!on_disk) return fail("the saved installer could not be read back: " + on_disk.error().message);
    if (*on_disk != *package) return fail(std::string("the saved installer changed on disk"));
    // The sealed file is moved out, so the caller gets the same object that was read back, not a
    // reopened file.
    return std::move(sealed).value();
}

// Success takes two proofs: exit code 0, then the version read back from the installed program.
// This blocks the calling thread, for up to `timeout` while the installer runs.
Result<void, std::string> run_installer(const platform::SealedFile& installer,
                                        const std::vector<std::string>& arguments, std::string_view version,
                                        std::chrono::milliseconds timeout) {
    auto child = platform::DetachedProcess::start(installer.path(), arguments, installer.folder());
    if (!child) return fail("the installer could not be started: " + child.error().message);
    // A steady clock, so that setting the system time during an install neither shortens nor
    // stretches the wait. The time counts from after the start.
    const auto deadline = Clock::now() + timeout;
    while (true) {
        auto exited = child->try_wait();
        if (!exited) return fail("the installer could not be waited for: " + exited.error().message);
        // The outer result says whether the look worked, the inner optional stays empty while the
        // process runs. Looking before testing the deadline means an installer that ended during
        // the last sleep still counts, and even a zero time-out gets one look.
        if (exited->has_value()) {
            if (**exited != 0) return fail("the installer exited with code " + std::to_string(**exited));
            break;
        }
        // Ending an installer half way could leave no program at all: it is left to finish.
        if (Clock::now() >= deadline) return fail(std::string("the installer did not finish in time"));
        std::this_thread::sleep_for(kInstallerPoll);
    }
    // An installer that skipped a file it could not write may still exit with code 0.
    auto installed = installed_program_version();
    if (!installed) return fail("the installed program could not be checked: " + installed.error());
    // Compared as text, not by version parts: an installed "1.2.0" does not match an offer spelled
    // "1.2", so the manifest must spell the version as installed_program_version reports it.
    if (*installed != version) {
        return fail("the installed program is version " + *installed + ", not " + std::string(version));
    }
    return {};
}

}  // namespace korvane::services::update
