// Windows only: web requests through WinHTTP (synchronous, each step bounded by the time left).
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cwctype>
#include <string>

#include "platform/http_client.h"
#include "platform/http_url.h"
#include "platform/os_error.h"
#include "platform/win32/wide.h"
#include "platform/win32/system_library.h"
#include "platform/win32/unique.h"

namespace korvane::platform {

// WinHTTP is not a KnownDLL: loaded from the system directory on first use (system_library.h).
namespace sys {
// Taking the type from decltype(::Name) checks each call against the declaration in winhttp.h. The
// last argument of each entry is that function's own failure value, FALSE for a BOOL and nullptr
// for a handle.
template <class F>
using Fn = win32::SystemFunction<F>;
constexpr const wchar_t* kWinHttp = L"winhttp.dll";
inline const Fn<decltype(::WinHttpCloseHandle)> WinHttpCloseHandle{kWinHttp, "WinHttpCloseHandle", FALSE};
inline const Fn<decltype(::WinHttpSetTimeouts)> WinHttpSetTimeouts{kWinHttp, "WinHttpSetTimeouts", FALSE};
inline const Fn<decltype(::WinHttpSetOption)> WinHttpSetOption{kWinHttp, "WinHttpSetOption", FALSE};
inline const Fn<decltype(::WinHttpQueryHeaders)> WinHttpQueryHeaders{kWinHttp, "WinHttpQueryHeaders", FALSE};
inline const Fn<decltype(::WinHttpOpen)> WinHttpOpen{kWinHttp, "WinHttpOpen", nullptr};
inline const Fn<decltype(::WinHttpConnect)> WinHttpConnect{kWinHttp, "WinHttpConnect", nullptr};
inline const Fn<decltype(::WinHttpOpenRequest)> WinHttpOpenRequest{kWinHttp, "WinHttpOpenRequest", nullptr};
inline const Fn<decltype(::WinHttpSendRequest)> WinHttpSendRequest{kWinHttp, "WinHttpSendRequest", FALSE};
inline const Fn<decltype(::WinHttpReceiveResponse)> WinHttpReceiveResponse{kWinHttp, "WinHttpReceiveResponse", FALSE};
inline const Fn<decltype(::WinHttpQueryDataAvailable)> WinHttpQueryDataAvailable{kWinHttp, "WinHttpQueryDataAvailable", FALSE};
inline const Fn<decltype(::WinHttpReadData)> WinHttpReadData{kWinHttp, "WinHttpReadData", FALSE};
}  // namespace sys

// Defined here although it belongs to win32, because closing has to go through the sys:: entry
// above.
bool win32::close_internet_handle(void* handle) { return sys::WinHttpCloseHandle(handle) != FALSE; }

namespace {

using Clock = std::chrono::steady_clock;

using win32::InternetHandle;

// WinHTTP's codes have their texts in winhttp.dll, not in the system's message table.
std::string winhttp_text(DWORD code) {
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address
    // here, hence the cast of a pointer to a pointer below. This object then owns that memory.
    win32::LocalMemory<wchar_t> buffer;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
    if (length == 0 || !buffer) return system_message_text(code);
    // The length leaves out the terminator. Message texts end in a line break, which is trimmed
    // because callers append the code on the same line.
    std::wstring text(buffer.get(), length);
    while (!text.empty() && std::iswspace(text.back())) text.pop_back();
    return win32::narrow(text);
}

// Sorts an error code into the few kinds a caller can tell apart. A server asking for a client
// certificate counts as Secure, and a code not listed here, WinHTTP's or not, becomes Failed.
HttpFailure failure_kind(DWORD code) {
    switch (code) {
        case ERROR_WINHTTP_TIMEOUT:
            return HttpFailure::TimedOut;
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        case ERROR_WINHTTP_CANNOT_CONNECT:
            return HttpFailure::Unreachable;
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_INVALID_CERT:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
        case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
        case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
            return HttpFailure::Secure;
        default:
            return HttpFailure::Failed;
    }
}

HttpError last_error() {
    // Read before anything else, since the calls that fetch the text can overwrite it. In `return
    // fail(last_error())` it also runs before the local handles are closed.
    const DWORD code = GetLastError();
    return {failure_kind(code), winhttp_text(code) + " (os error " + std::to_string(code) + ")"};
}

// For a deadline found to have passed between two calls: no call has failed, so GetLastError has
// nothing to say. The result looks like WinHTTP's own timeout.
HttpError timed_out() {
    const DWORD code = ERROR_WINHTTP_TIMEOUT;
    return {HttpFailure::TimedOut, winhttp_text(code) + " (os error " + std::to_string(code) + ")"};
}

// Milliseconds left before `deadline`, 0 once it has passed (WinHTTP reads 0 as "no limit", so
// callers stop instead of passing it on).
int time_left(Clock::time_point deadline) {
    // The cast drops fractions, so with 0.9 ms left the result is 0 and the deadline counts as
    // passed.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 0x7FFFFFFF));
}

// Bounds the next blocking step by the time left; false once it has run out.
bool bound_next_step(HINTERNET request, Clock::time_point deadline) {
    const int left = time_left(deadline);
    if (left == 0) return false;
    // The limits are for resolving, connecting, sending and receiving, and each gets the whole
    // remainder. With a 30 s timeout of which 12 s are used, each is set to 18000.
    sys::WinHttpSetTimeouts(request, left, left, left, left);
    // Also bounds waiting for the whole header block (older systems may not know the option).
    DWORD headers_ms = static_cast<DWORD>(left);
    sys::WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headers_ms, sizeof headers_ms);
    return true;
}

// The announced Content-Length, or 0 when there is none (the size is then checked as it comes).
std::uint64_t announced_length(HINTERNET request) {
    wchar_t text[32] = {};
    // In bytes, not characters: room for 31 characters and the terminator. A longer value makes
    // the query fail and counts as not announced.
    DWORD size = sizeof text;
    if (!sys::WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return 0;
    }
    std::uint64_t value = 0;
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
        if (*c < L'0' || *c > L'9') return 0;
        // Stops before the next step could wrap to a small number: up to this bound, value * 10 +
        // 9 still fits. A huge length is reported as the largest value, so it compares as too
        // large.
        if (value > (UINT64_MAX - 9) / 10) return UINT64_MAX;
        value = value * 10 + static_cast<std::uint64_t>(*c - L'0');
    }
    return value;
}

InternetHandle open_session() {
    // The system's proxy settings where the system supports asking for them (Windows 8.1 on).
    HINTERNET session = sys::WinHttpOpen(L"Korvane", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    // Tried after any failure of the first call. If this one fails too, the returned handle is
    // empty and the caller reads the error of this second attempt.
    if (session == nullptr) {
        session = sys::WinHttpOpen(L"Korvane", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
    }
    return InternetHandle(session);
}

}  // namespace

// Runs one request from address check to complete body. An HTTP error status is not a failure
// here: a 404 or an unfollowed redirect comes back as a response with its status and body.
HttpResult<HttpResponse> send_http_request(const HttpRequest& request) {
    const auto url = parse_http_url(request.url);
    if (!url) return fail(bad_address_error(url.error()));
    if (request.method != "GET" && request.method != "POST") {
        return fail(bad_address_error("unsupported request method " + request.method));
    }
    // One deadline for the whole exchange. Each blocking step gets what the earlier ones left
    // over, so many short waits cannot add up past it unnoticed.
    const Clock::time_point deadline = Clock::now() + request.timeout;

    // Session, connection and request are declared in this order so that they are closed in
    // reverse, each before the one it was made from.
    const InternetHandle session = open_session();
    if (!session) return fail(last_error());
    // Nothing goes over the network yet; the connection is made when the request is sent, which is
    // why the first time limit is set only there.
    const InternetHandle connection(sys::WinHttpConnect(session.get(), win32::widen(url->host).c_str(), url->port, 0));
    if (!connection) return fail(last_error());
    const InternetHandle handle(sys::WinHttpOpenRequest(connection.get(), win32::widen(request.method).c_str(),
                                                   win32::widen(url->target).c_str(), nullptr, WINHTTP_NO_REFERER,
                                                   WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                   url->secure ? WINHTTP_FLAG_SECURE : 0));
    if (!handle) return fail(last_error());
    // A redirect could lead off the addresses this client allows.
    DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    if (!sys::WinHttpSetOption(handle.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects)) {
        return fail(last_error());
    }

    std::wstring headers;
    if (request.method == "POST") headers = L"Content-Type: " + win32::widen(request.content_type) + L"\r\n";
    // Checked before the cast: a body of exactly 4 GiB would otherwise become a length of 0.
    if (request.body.size() > 0xFFFFFFFFu) return fail(HttpError{HttpFailure::Failed, "the request body is too large"});
    const DWORD body_size = static_cast<DWORD>(request.body.size());
    if (!bound_next_step(handle.get(), deadline)) return fail(timed_out());
    // A header length of -1 tells WinHTTP to measure the terminated string itself. The body goes
    // out in this one call, so its size is also the total size.
    if (!sys::WinHttpSendRequest(handle.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            headers.empty() ? 0 : static_cast<DWORD>(-1),
                            body_size == 0 ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(request.body.data()),
                            body_size, body_size, 0)) {
        return fail(last_error());
    }
    if (!bound_next_step(handle.get(), deadline)) return fail(timed_out());
    // Waits for the response headers; the status, the length and the body can be read only after
    // it.
    if (!sys::WinHttpReceiveResponse(handle.get(), nullptr)) return fail(last_error());

    HttpResponse response;
    DWORD status = 0;
    DWORD status_size = sizeof status;
    // The NUMBER flag has WinHTTP convert the status to a DWORD, so no text needs parsing.
    if (!sys::WinHttpQueryHeaders(handle.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size, WINHTTP_NO_HEADER_INDEX)) {
        return fail(last_error());
    }
    response.status = static_cast<int>(status);
    // Refuses an oversized response before reading its body. A missing or unreadable length gives
    // 0 and passes, leaving the check to the loop below.
    if (announced_length(handle.get()) > request.max_response_bytes) {
        return fail(too_large_error(request.max_response_bytes));
    }

    std::string chunk;
    while (true) {
        // Renewed for every piece, so a server that trickles data cannot stretch the request by
        // restarting the limit each time.
        if (!bound_next_step(handle.get(), deadline)) return fail(timed_out());
        DWORD available = 0;
        if (!sys::WinHttpQueryDataAvailable(handle.get(), &available)) return fail(last_error());
        if (available == 0) break;
        // The body never exceeds the cap, so this subtraction cannot wrap. With a cap of 1000 and
        // 900 bytes held, 100 more are accepted and 101 refused.
        if (available > request.max_response_bytes - response.body.size()) {
            return fail(too_large_error(request.max_response_bytes));
        }
        chunk.resize(available);
        DWORD read = 0;
        if (!sys::WinHttpReadData(handle.get(), chunk.data(), available, &read)) return fail(last_error());
        if (read == 0) break;
        // A read may return less than was asked for, so only the bytes actually read are kept; the
        // rest of the chunk is stale.
        response.body.append(chunk.data(), read);
    }
    return response;
}

}  // namespace korvane::platform
