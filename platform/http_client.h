// No OS code: web requests with a time-out for the whole request and a cap on the answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace korvane::platform {

// Larger answers are refused so that a hostile server cannot exhaust memory.
inline constexpr std::size_t kDefaultMaxResponseBytes = 16 * 1024 * 1024;

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;             // https, or http to a loopback address (see http_url.h)
    std::string content_type;    // POST only
    std::string body;            // POST only
    // From the start of the request to the last byte of the answer, connecting included.
    std::chrono::milliseconds timeout{8000};
    std::size_t max_response_bytes = kDefaultMaxResponseBytes;
};

// Any status the server answered; redirects are not followed.
struct HttpResponse {
    int status = 0;
    std::string body;

    bool is_success() const { return status >= 200 && status <= 299; }
};

enum class HttpFailure {
    BadAddress,    // not a web address, or one the client may not request (http off loopback)
    TimedOut,      // the whole request took longer than its time-out
    Unreachable,   // the name did not resolve or nothing accepted the connection
    Secure,        // TLS could not be set up or the certificate was refused
    TooLarge,      // the answer is over the cap
    Failed,        // the connection broke, or the answer was not HTTP
};

// `message` reads like an OsError's: WinHTTP's text + " (os error <code>)" for failures of the
// system's HTTP stack (the simulated host uses the same texts and codes), or a plain sentence for
// the client's own refusals.
struct HttpError {
    HttpFailure kind = HttpFailure::Failed;
    std::string message;
};

template <class T>
using HttpResult = Result<T, HttpError>;

// Sends one request and reads the whole answer. Blocks for at most about `request.timeout`.
HttpResult<HttpResponse> send_http_request(const HttpRequest& request);

HttpResult<HttpResponse> http_get(std::string_view url, std::chrono::milliseconds timeout);
HttpResult<HttpResponse> http_post(std::string_view url, std::string_view content_type, std::string_view body,
                                   std::chrono::milliseconds timeout);

// Shared by both hosts' clients.
namespace http_error {
inline constexpr std::uint32_t kTimeout = 12002;            // ERROR_WINHTTP_TIMEOUT
inline constexpr std::uint32_t kNameNotResolved = 12007;    // ERROR_WINHTTP_NAME_NOT_RESOLVED
inline constexpr std::uint32_t kCannotConnect = 12029;      // ERROR_WINHTTP_CANNOT_CONNECT
inline constexpr std::uint32_t kConnectionError = 12030;    // ERROR_WINHTTP_CONNECTION_ERROR
inline constexpr std::uint32_t kInvalidResponse = 12152;    // ERROR_WINHTTP_INVALID_SERVER_RESPONSE
inline constexpr std::uint32_t kSecureFailure = 12175;      // ERROR_WINHTTP_SECURE_FAILURE
}  // namespace http_error

HttpError bad_address_error(std::string reason);
HttpError too_large_error(std::size_t max_response_bytes);

}  // namespace korvane::platform
