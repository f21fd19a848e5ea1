// No OS code: the web service's plain JSON resources (the game list, the user counts).
#include "services/web_service/service_data.h"

#include <string>

#include "core/bridge/bounded_json.h"
#include "platform/http_client.h"

namespace korvane::services::web_service {

// Trailing slashes are dropped from the base because `path` brings its own leading one. The body
// is then taken only after a success status, a bounded parse and the object check, in that order.
Result<Json, std::string> fetch_service_object(std::string_view service_url, std::string_view path,
                                               std::chrono::milliseconds timeout) {
    while (service_url.ends_with('/')) service_url.remove_suffix(1);
    platform::HttpRequest request;
    request.url = std::string(service_url) + std::string(path);
    request.timeout = timeout;
    request.max_response_bytes = kMaxServiceDataBytes;
    auto response = platform::send_http_request(request);
    if (!response) return fail(response.error().message);
    if (!response->is_success()) return fail("HTTP " + std::to_string(response->status));
    // The request has already capped the size; the parse adds the depth limit.
    auto body = bridge::read_bounded_json(response->body, {kMaxServiceDataBytes, kMaxServiceDataDepth});
    if (!body) {
        // Text that is not JSON and JSON that is not an object get the same wording. Other
        // refusals supply their own ending, such as "nests deeper than 16 levels".
        if (body.error().kind == bridge::JsonRefusal::NotJson) return fail(std::string("the answer is not a JSON object"));
        return fail("the answer " + body.error().reason);
    }
    if (!body->is_object()) return fail(std::string("the answer is not a JSON object"));
    return std::move(body).value();
}

}  // namespace korvane::services::web_service
