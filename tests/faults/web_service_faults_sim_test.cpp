// A web service that misbehaves on the wire: it stalls part-way through its answer, trickles it
// without end, or sends 100 MB. The HTTP client gives up at its time-out or its size cap, and
// the server sees the connection dropped long before it would have finished.
//
// The server is a raw socket on 127.0.0.1 (not an HTTP library), so that it can stop anywhere,
// even inside the header block.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "platform/http_client.h"

namespace korvane::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t k100MB = 100ull * 1024 * 1024;
constexpr auto kTimeout = 500ms;
// A client that ignored its time-out would wait at least httplib's own 5 s read time-out.
constexpr auto kCutOffBound = kTimeout + 3s;

// What the server does after reading the request, on a connection the client may drop at any
// moment. Each step reports whether the client is still there.
class Connection {
public:
    explicit Connection(int fd) : fd_(fd) {}

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            sent_ += static_cast<std::uint64_t>(sent);
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }
    // Waits up to `limit` for the client to hang up; true when it did.
    bool client_hung_up_within(std::chrono::milliseconds limit) {
        pollfd watched{fd_, POLLIN, 0};
        if (::poll(&watched, 1, static_cast<int>(limit.count())) <= 0) return false;
        char byte;
        return ::recv(fd_, &byte, 1, MSG_DONTWAIT) <= 0;
    }
    std::uint64_t sent() const { return sent_; }

private:
    int fd_;
    std::uint64_t sent_ = 0;
};

using Behaviour = std::function<void(Connection&)>;

// Serves one connection with `behaviour`, then records how it ended.
class MisbehavingServer {
public:
    explicit MisbehavingServer(Behaviour behaviour) : behaviour_(std::move(behaviour)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve_one(); });
    }
    MisbehavingServer(const MisbehavingServer&) = delete;
    MisbehavingServer& operator=(const MisbehavingServer&) = delete;
    ~MisbehavingServer() {
        ::shutdown(listener_, SHUT_RDWR);  // ends an accept that never got a client
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/answer"; }
    // Waits for the connection to be over; the bytes the server got out before the client left.
    std::uint64_t bytes_sent_when_done() {
        if (thread_.joinable()) thread_.join();
        return sent_;
    }

private:
    void serve_one() {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        // The request head; its content does not matter here.
        std::string head;
        char buffer[1024];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
            if (count <= 0) break;
            head.append(buffer, static_cast<std::size_t>(count));
        }
        Connection connection(fd);
        behaviour_(connection);
        sent_ = connection.sent();
        ::close(fd);
    }

    Behaviour behaviour_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::uint64_t sent_ = 0;
};

// Sends `first`, then nothing until the client hangs up (or 30 s, a client that never does).
Behaviour stall_after(std::string first) {
    return [first](Connection& connection) {
        if (connection.send(first)) connection.client_hung_up_within(30s);
    };
}

// Sends `head`, then `body_byte` over and over until the client stops reading or 100 MB are out.
Behaviour flood_after(std::string head, bool chunked) {
    return [head, chunked](Connection& connection) {
        if (!connection.send(head)) return;
        const std::string block(64 * 1024, 'x');
        char size_line[32];
        std::snprintf(size_line, sizeof size_line, "%zx\r\n", block.size());
        const std::string chunk = std::string(size_line) + block + "\r\n";
        const std::string& piece = chunked ? chunk : block;
        for (std::uint64_t body = 0; body < k100MB; body += block.size()) {
            if (!connection.send(piece)) return;
        }
        if (chunked) connection.send("0\r\n\r\n");
    };
}

// One byte every 100 ms for ever: every read is quick, the whole answer never ends.
Behaviour trickle_after(std::string head) {
    return [head](Connection& connection) {
        if (!connection.send(head)) return;
        for (auto until = Clock::now() + 30s; Clock::now() < until;) {
            if (!connection.send("x") || connection.client_hung_up_within(100ms)) return;
        }
    };
}

HttpResult<HttpResponse> get(const MisbehavingServer& server) {
    HttpRequest request;
    request.url = server.url();
    request.timeout = kTimeout;
    return send_http_request(request);
}

TEST(WebServiceFaultTest, AnswerThatStallsIsCutOffAtTheTimeOut) {
    const struct {
        const char* name;
        Behaviour behaviour;
    } cases[] = {
        {"before the status line", stall_after("")},
        {"inside the header block", stall_after("HTTP/1.1 200 OK\r\nContent-Le")},
        {"part-way through a sized body", stall_after("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" +
                                                      std::string(100, 'x'))},
        {"between chunks", stall_after("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n")},
        {"trickling a sized body", trickle_after("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n")},
        {"trickling a body that ends at close", trickle_after("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MisbehavingServer server(c.behaviour);
        const auto started = Clock::now();
        const auto answer = get(server);
        const auto elapsed = Clock::now() - started;

        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().kind, HttpFailure::TimedOut);
        EXPECT_EQ(answer.error().message, "The operation timed out (os error 12002)");
        EXPECT_LT(elapsed, kCutOffBound);
        server.bytes_sent_when_done();  // the server saw the hang-up rather than its own 30 s
        EXPECT_LT(Clock::now() - started, kCutOffBound);
    }
}

TEST(WebServiceFaultTest, HundredMegabyteAnswerIsCutOffAtTheCap) {
    const struct {
        const char* name;
        Behaviour behaviour;
    } cases[] = {
        {"announced", flood_after("HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n", false)},
        {"unannounced, until close", flood_after("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", false)},
        {"chunked", flood_after("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MisbehavingServer server(c.behaviour);
        HttpRequest request;
        request.url = server.url();
        request.timeout = 60s;  // only the cap may end these
        const auto answer = send_http_request(request);
        const std::uint64_t sent = server.bytes_sent_when_done();

        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().kind, HttpFailure::TooLarge);
        EXPECT_EQ(answer.error().message, "the answer is larger than 16777216 bytes");
        // Socket buffers hold a few megabytes more than the client read, never the rest.
        EXPECT_LT(sent, k100MB / 2) << "the client kept reading past its cap";
    }
}

}  // namespace
}  // namespace korvane::platform
