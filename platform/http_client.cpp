// No OS code: what both hosts' HTTP clients share.
#include "platform/http_client.h"

namespace korvane::platform {

// Fills in an HttpRequest for a plain GET or POST and hands it to send_http_request, and words the
// client's own refusals as HttpError values. The wrappers leave the answer's size cap at its
// default.
HttpResult<HttpResponse> http_get(std::string_view url, std::chrono::milliseconds timeout) {
    HttpRequest request;
    request.url = std::string(url);
    request.timeout = timeout;
    return send_http_request(request);
}

HttpResult<HttpResponse> http_post(std::string_view url, std::string_view content_type, std::string_view body,
                                   std::chrono::milliseconds timeout) {
    HttpRequest request;
    // Must be set, as a new HttpRequest starts out as GET.
    request.method = "POST";
    request.url = std::string(url);
    request.content_type = std::string(content_type);
    request.body = std::string(body);
    request.timeout = timeout;
    return send_http_request(request);
}

HttpError bad_address_error(std::string reason) { return {HttpFailure::BadAddress, std::move(reason)}; }

// Names the limit, not the answer's real size.
HttpError too_large_error(std::size_t max_response_bytes) {
    return {HttpFailure::TooLarge, "the answer is larger than " + std::to_string(max_response_bytes) + " bytes"};
}

}  // namespace korvane::platform
