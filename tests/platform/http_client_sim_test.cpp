// The simulated host's HTTP client against a server on 127.0.0.1.
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include "tests/support/loopback_service.h"

namespace korvane::platform {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackService;

// Long enough for any loopback answer, short enough to keep the suite quick.
constexpr auto kShortTimeout = 300ms;

void serve_routes(httplib::Server& server, LoopbackService& service) {
    server.Get("/text", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string("caf\xc3\xa9\r\n\0end", 10), "text/plain");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("no such thing", "text/plain");
    });
    server.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
        response.status = 201;
        response.set_content(request.get_header_value("Content-Type") + "|" + request.body, "text/plain");
    });
    server.Get("/redirect", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("http://127.0.0.1:1/elsewhere");
    });
    server.Get("/large-announced", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(2000, 'x'), "text/plain");
    });
    server.Get("/large-chunked", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
            sink.write(std::string(700, 'x').data(), 700);
            sink.write(std::string(700, 'y').data(), 700);
            sink.done();
            return true;
        });
    });
    // Answers only when the test ends.
    server.Get("/silent", [&service](const httplib::Request&, httplib::Response& response) {
        service.wait_for_end(30s);
        response.set_content("too late", "text/plain");
    });
    // Starts at once, then sends a byte every 50 ms for 2 s: each read is quick, the whole answer
    // is not.
    server.Get("/trickle", [&service](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/plain", [&service](std::size_t offset, httplib::DataSink& sink) {
            if (service.wait_for_end(50ms) || !sink.is_writable()) return false;
            if (offset == 40) {
                sink.done();
                return true;
            }
            return sink.write("x", 1);
        });
    });
}

class HttpClientTest : public ::testing::Test {
protected:
    LoopbackService service_{serve_routes};

    HttpResult<HttpResponse> get(const std::string& path, std::size_t max_bytes = kDefaultMaxResponseBytes) {
        HttpRequest request;
        request.url = service_.url() + path;
        request.timeout = kShortTimeout;
        request.max_response_bytes = max_bytes;
        return send_http_request(request);
    }
};

TEST_F(HttpClientTest, AnswersAnyStatusWithTheExactBody) {
    const auto ok = http_get(service_.url() + "/text", 5s);
    ASSERT_TRUE(ok) << ok.error().message;
    EXPECT_EQ(ok->status, 200);
    EXPECT_TRUE(ok->is_success());
    EXPECT_EQ(ok->body, std::string("caf\xc3\xa9\r\n\0end", 10));

    const auto missing = http_get(service_.url() + "/missing", 5s);
    ASSERT_TRUE(missing) << missing.error().message;
    EXPECT_EQ(missing->status, 404);
    EXPECT_FALSE(missing->is_success());
    EXPECT_EQ(missing->body, "no such thing");
}

TEST_F(HttpClientTest, PostsTheBodyWithItsContentType) {
    const auto echoed = http_post(service_.url() + "/echo", "application/json", R"({"a":1})", 5s);
    ASSERT_TRUE(echoed) << echoed.error().message;
    EXPECT_EQ(echoed->status, 201);
    EXPECT_EQ(echoed->body, R"(application/json|{"a":1})");
}

TEST_F(HttpClientTest, DoesNotFollowRedirects) {
    const auto redirected = get("/redirect");
    ASSERT_TRUE(redirected) << redirected.error().message;
    EXPECT_EQ(redirected->status, 302);
}

TEST_F(HttpClientTest, RefusesAnswersOverTheCap) {
    for (const char* path : {"/large-announced", "/large-chunked"}) {
        SCOPED_TRACE(path);
        const auto answer = get(path, 1000);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().kind, HttpFailure::TooLarge);
        EXPECT_EQ(answer.error().message, "the answer is larger than 1000 bytes");
    }
    EXPECT_TRUE(get("/large-chunked", 1400));
}

TEST_F(HttpClientTest, GivesUpWhenTheWholeRequestOutlastsItsTimeout) {
    for (const char* path : {"/silent", "/trickle"}) {
        SCOPED_TRACE(path);
        const auto answer = get(path);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().kind, HttpFailure::TimedOut);
        EXPECT_EQ(answer.error().message, "The operation timed out (os error 12002)");
    }
}

TEST(HttpClientFailureTest, ReportsUnreachableServersAndRefusedAddresses) {
    const auto closed = http_get(testing::closed_loopback_url() + "/", 2s);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().kind, HttpFailure::Unreachable);
    EXPECT_EQ(closed.error().message, "A connection with the server could not be established (os error 12029)");

    const auto plain = http_get("http://example.com/", 2s);
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().kind, HttpFailure::BadAddress);
}

TEST(HttpClientFailureTest, SpeaksTlsForHttpsAddresses) {
    // A plain HTTP server cannot complete a TLS handshake.
    LoopbackService plain([](httplib::Server& server, LoopbackService&) {
        server.Get("/", [](const httplib::Request&, httplib::Response& response) { response.set_content("plain", "text/plain"); });
    });
    std::string url = plain.url();
    url.replace(0, 4, "https");
    // Loading the system's trust store alone takes over a second under ThreadSanitizer.
    const auto answer = http_get(url + "/", 20s);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, HttpFailure::Secure) << answer.error().message;
}

}  // namespace
}  // namespace korvane::platform
