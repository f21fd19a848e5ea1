// Simulated host only: web requests through cpp-httplib (built with OpenSSL by Debian).
#include "platform/http_client.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/http_url.h"

namespace korvane::platform {
namespace {

using Clock = std::chrono::steady_clock;

// WinHTTP's English texts for the codes this client reports, so that errors read the same on
// both hosts.
std::string winhttp_text(std::uint32_t code) {
    switch (code) {
        case http_error::kTimeout: return "The operation timed out";
        case http_error::kNameNotResolved: return "The server name or address could not be resolved";
        case http_error::kCannotConnect: return "A connection with the server could not be established";
        case http_error::kConnectionError: return "The connection with the server was terminated abnormally";
        case http_error::kInvalidResponse: return "The server returned an invalid or unrecognized response";
        case http_error::kSecureFailure: return "A security error occurred";
        default: return "Unknown error " + std::to_string(code) + ".";
    }
}

HttpError stack_error(HttpFailure kind, std::uint32_t code) {
    return {kind, winhttp_text(code) + " (os error " + std::to_string(code) + ")"};
}

// httplib's time-outs bound each read and write, not the request: this stops the client when the
// request's deadline passes, which makes whatever it is doing fail at once.
class Watchdog {
public:
    Watchdog(httplib::ClientImpl& client, Clock::time_point deadline)
        : thread_([this, &client, deadline] {
              std::unique_lock lock(mutex_);
              if (!finished_changed_.wait_until(lock, deadline, [this] { return finished_; })) {
                  fired_ = true;
                  client.stop();
              }
          }) {}
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        finished_changed_.notify_all();
        thread_.join();
    }

    bool fired() const { return fired_; }

private:
    std::mutex mutex_;
    std::condition_variable finished_changed_;
    bool finished_ = false;
    std::atomic<bool> fired_ = false;
    std::thread thread_;  // last: starts once the members it uses exist
};

std::unique_ptr<httplib::ClientImpl> make_client(const HttpUrl& url) {
    if (url.secure) {
        // Certificates are checked against the system's trust store, host name included.
        auto client = std::make_unique<httplib::SSLClient>(url.host, url.port);
        client->enable_server_certificate_verification(true);
        return client;
    }
    return std::make_unique<httplib::ClientImpl>(url.host, url.port);
}

}  // namespace

HttpResult<HttpResponse> send_http_request(const HttpRequest& request) {
    const auto url = parse_http_url(request.url);
    if (!url) return fail(bad_address_error(url.error()));
    if (request.method != "GET" && request.method != "POST") {
        return fail(bad_address_error("unsupported request method " + request.method));
    }

    const Clock::time_point deadline = Clock::now() + request.timeout;
    auto client = make_client(*url);
    client->set_connection_timeout(request.timeout);
    client->set_read_timeout(request.timeout);
    client->set_write_timeout(request.timeout);
    client->set_follow_location(false);

    HttpResponse response;
    bool too_large = false;
    bool late = false;
    httplib::Request out;
    out.method = request.method;
    out.path = url->target;
    out.set_header("User-Agent", "Korvane");
    if (request.method == "POST") {
        out.body = request.body;
        out.set_header("Content-Type", request.content_type);
    }
    out.response_handler = [&](const httplib::Response& head) {
        const std::uint64_t announced = head.get_header_value<std::uint64_t>("Content-Length", 0);
        if (announced > request.max_response_bytes) {
            too_large = true;
            return false;
        }
        return true;
    };
    out.content_receiver = [&](const char* data, std::size_t size, std::uint64_t, std::uint64_t) {
        if (Clock::now() >= deadline) {
            late = true;
            return false;
        }
        if (size > request.max_response_bytes - response.body.size()) {
            too_large = true;
            return false;
        }
        response.body.append(data, size);
        return true;
    };

    bool watchdog_fired = false;
    httplib::Result result = [&] {
        Watchdog watchdog(*client, deadline);
        httplib::Result sent = client->send(out);
        watchdog_fired = watchdog.fired();
        return sent;
    }();

    // Stopping the client closes its socket, which an answer that runs until the connection
    // closes reads as its end: past the deadline nothing counts as answered, whatever httplib says.
    if (late || watchdog_fired) return fail(stack_error(HttpFailure::TimedOut, http_error::kTimeout));
    if (result) {
        response.status = result->status;
        return response;
    }
    if (too_large) return fail(too_large_error(request.max_response_bytes));
    if (result.error() == httplib::Error::ConnectionTimeout || Clock::now() >= deadline) {
        return fail(stack_error(HttpFailure::TimedOut, http_error::kTimeout));
    }
    switch (result.error()) {
        case httplib::Error::Connection:
            return fail(stack_error(HttpFailure::Unreachable, http_error::kCannotConnect));
        case httplib::Error::SSLConnection:
        case httplib::Error::SSLLoadingCerts:
        case httplib::Error::SSLServerVerification:
            return fail(stack_error(HttpFailure::Secure, http_error::kSecureFailure));
        case httplib::Error::Read:
            return fail(stack_error(HttpFailure::Failed, http_error::kInvalidResponse));
        default:
            return fail(stack_error(HttpFailure::Failed, http_error::kConnectionError));
    }
}

}  // namespace korvane::platform
