// No OS code: fetching the signed tweak catalogue from the web service and checking it.
#include "services/web_service/catalogue_refresh.h"

#include "platform/http_client.h"
#include "platform/utf16.h"
#include "services/signature/minisign.h"

namespace korvane::services::web_service {
namespace {

using Clock = std::chrono::steady_clock;

// A .minisig file is a few hundred bytes; nothing near this is a signature.
constexpr std::size_t kMaxSignatureBytes = 16 * 1024;

std::string endpoint(std::string_view service_url, std::string_view path) {
    while (service_url.ends_with('/')) service_url.remove_suffix(1);
    return std::string(service_url) + std::string(path);
}

Result<std::string, std::string> get_body(const std::string& url, Clock::time_point deadline, std::size_t max_bytes,
                                          std::string_view what) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return fail(std::string(what) + "the request timed out");
    platform::HttpRequest request;
    request.url = url;
    request.timeout = left;
    request.max_response_bytes = max_bytes;
    auto response = platform::send_http_request(request);
    if (!response) return fail(std::string(what) + response.error().message);
    if (!response->is_success()) return fail(std::string(what) + "HTTP " + std::to_string(response->status));
    return std::move(response->body);
}

// The catalogue's texts reach the page as JSON strings and are kept to be checked again at the
// next start, so they must be UTF-8 that survives the trip unchanged.
bool is_utf8(std::string_view text) { return platform::utf16_to_utf8(platform::utf8_to_utf16(text)) == text; }

}  // namespace

Result<FetchedCatalogue, std::string> fetch_catalogue(std::string_view service_url, std::string_view public_key,
                                                      std::chrono::milliseconds timeout) {
    const auto refuse = [](std::string reason) { return fail("Catalogue refresh failed: " + reason); };
    const Clock::time_point deadline = Clock::now() + timeout;

    auto catalogue = get_body(endpoint(service_url, kCataloguePath), deadline, platform::kDefaultMaxResponseBytes, "");
    if (!catalogue) return refuse(catalogue.error());
    auto signature = get_body(endpoint(service_url, kCatalogueSignaturePath), deadline, kMaxSignatureBytes, "signature: ");
    if (!signature) return refuse(signature.error());

    auto verified = signature::verify_minisign(*catalogue, *signature, public_key);
    if (!verified) return refuse(verified.error());
    if (!is_utf8(*catalogue) || !is_utf8(*signature)) return refuse("the catalogue is not UTF-8 text");
    return FetchedCatalogue{std::move(catalogue).value(), std::move(signature).value(),
                            std::move(verified->trusted_comment)};
}

Result<std::string, std::string> verified_comment(std::string_view catalogue, std::string_view signature,
                                                  std::string_view public_key) {
    auto verified = signature::verify_minisign(catalogue, signature, public_key);
    if (!verified) return fail(std::move(verified).error());
    return std::move(verified->trusted_comment);
}

}  // namespace korvane::services::web_service
