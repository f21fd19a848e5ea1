// WinHTTP against a minimal HTTP server on 127.0.0.1 (a Winsock listener thread).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_client.h"

namespace korvane::platform {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Answers every connection with the same raw bytes, or, when `reply` is empty, answers nothing
// until the test ends. Keeps each request's raw bytes.
class RawHttpServer {
public:
    explicit RawHttpServer(std::string reply) : reply_(std::move(reply)) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;
    ~RawHttpServer() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        ended_changed_.notify_all();
        closesocket(listener_);  // ends the blocked accept()
        thread_.join();
        WSACleanup();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        while (true) {
            const SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) return;
            const std::string request = read_request(client);
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            if (reply_.empty()) {
                std::unique_lock lock(mutex_);
                ended_changed_.wait(lock, [this] { return ended_; });
            } else {
                send(client, reply_.data(), static_cast<int>(reply_.size()), 0);
            }
            shutdown(client, SD_SEND);
            closesocket(client);
        }
    }

    // The head and as much body as its Content-Length announces.
    static std::string read_request(SOCKET client) {
        std::string request;
        char buffer[4096];
        std::size_t wanted = std::string::npos;
        while (request.size() < wanted) {
            const int got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<std::size_t>(got));
            const std::size_t head_end = request.find("\r\n\r\n");
            if (wanted == std::string::npos && head_end != std::string::npos) {
                std::size_t length = 0;
                const std::size_t field = request.find("Content-Length: ");
                if (field != std::string::npos && field < head_end) length = std::stoul(request.substr(field + 16));
                wanted = head_end + 4 + length;
            }
        }
        return request;
    }

    std::string reply_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable ended_changed_;
    bool ended_ = false;
    std::vector<std::string> requests_;
    std::thread thread_;
};

TEST(HttpClientWin32Test, GetsTheStatusAndExactBody) {
    RawHttpServer server("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 7\r\nConnection: close\r\n\r\nb\0sy\r\n!"s);
    const auto answer = http_get(server.url("/api/tweaks?x=1"), 5s);
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->status, 503);
    EXPECT_EQ(answer->body, std::string("b\0sy\r\n!", 7));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].rfind("GET /api/tweaks?x=1 HTTP/1.1\r\n", 0), 0u) << server.requests()[0];
}

TEST(HttpClientWin32Test, PostsTheBodyWithItsContentType) {
    RawHttpServer server("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    const auto answer = http_post(server.url("/api/telemetry"), "application/json", R"({"a":1})", 5s);
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->status, 204);
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests[0];
    EXPECT_EQ(request.rfind("POST /api/telemetry HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("Content-Type: application/json\r\n"), std::string::npos) << request;
    EXPECT_TRUE(request.ends_with("\r\n\r\n{\"a\":1}")) << request;
}

TEST(HttpClientWin32Test, FailsOnSilenceAndOnOversizedAnswers) {
    RawHttpServer silent("");
    HttpRequest request;
    request.url = silent.url("/");
    request.timeout = 300ms;
    const auto timed_out = send_http_request(request);
    ASSERT_FALSE(timed_out);
    EXPECT_EQ(timed_out.error().kind, HttpFailure::TimedOut) << timed_out.error().message;
    EXPECT_NE(timed_out.error().message.find("(os error 12002)"), std::string::npos) << timed_out.error().message;

    RawHttpServer large("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + std::string(5000, 'x'));
    request.url = large.url("/");
    request.timeout = 5s;
    request.max_response_bytes = 1000;
    const auto too_large = send_http_request(request);
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().kind, HttpFailure::TooLarge);
}

}  // namespace
}  // namespace korvane::platform
