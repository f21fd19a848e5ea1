// Who may talk to serve mode: its token, Host and Origin checks as one table over real loopback
// HTTP (every request written byte for byte, so no client adds or fixes a header), and the
// Content-Security-Policy it actually sends.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <map>
#include <sstream>

#include "shell/bridge_host.h"
#include "shell/serve/serve_server.h"
#include "tests/support/recording_event_sink.h"

namespace korvane::shell::serve {
namespace {

using namespace std::chrono_literals;

Result<bridge::PreparedCommand, std::string> echo(const Json& args, bridge::Context&) {
    return bridge::PreparedCommand{[args] { return Reply(args); }, [](const std::string& r) { return Reply(fail(r)); }};
}
constexpr bridge::CommandSpec kTable[] = {{"echo", bridge::CommandKind::Direct, echo}};

const std::string kToken = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789ABCDEF";

std::string replace_port(std::string text, int port) {
    for (std::size_t at; (at = text.find("{port}")) != std::string::npos;) text.replace(at, 6, std::to_string(port));
    for (std::size_t at; (at = text.find("{other}")) != std::string::npos;) text.replace(at, 7, std::to_string(port + 1));
    return text;
}

// Sends `request` as it is on a fresh connection and answers the status code of the reply (the
// stream of /events is not waited for), or -1 when the server closed without one.
int status_of(int port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    int status = -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        std::string answer;
        char buffer[1024];
        while (answer.find("\r\n") == std::string::npos) {
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(got));
        }
        if (answer.starts_with("HTTP/1.1 ") && answer.size() >= 12) status = std::stoi(answer.substr(9, 3));
    }
    close(fd);
    return status;
}

class ServeOriginsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto bound = server.bind();
        ASSERT_TRUE(bound) << bound.error();
        port = *bound;
        running = std::async(std::launch::async, [this] { server.run(); });
    }
    void TearDown() override {
        server.stop();
        EXPECT_EQ(running.wait_for(20s), std::future_status::ready);
    }

    testing::RecordingEventSink events;
    bridge::Dispatcher dispatcher{bridge::Context{events}, kTable};
    BridgeHost host{dispatcher, nullptr};
    ServeServer server{host, ServeOptions{.token = kToken, .keep_alive_interval = 50ms}};
    int port = 0;
    std::future<void> running;
};

struct Row {
    const char* what;
    std::string request_line;  // "POST /ipc", "GET /events?token=...", ...
    std::string headers;       // each "Name: value\r\n"; {port} is the server's, {other} another
    int status;
};

TEST_F(ServeOriginsTest, TokenHostAndOriginDecideWhoIsAnswered) {
    const std::string host = "Host: 127.0.0.1:{port}\r\n";
    const std::string token = "X-Korvane-Token: " + kToken + "\r\n";
    const std::string events_token = "GET /events?token=" + kToken;
    const Row rows[] = {
        // The page and the bridge, as the page asks for them.
        {"the page", "GET /", host, 200},
        {"the page by name", "GET /", "Host: localhost:{port}\r\n", 200},
        {"the page, the name in capitals", "GET /", "Host: LOCALHOST:{port}\r\n", 200},
        {"the bridge with its token", "POST /ipc", host + token, 200},
        {"the bridge from its own page", "POST /ipc", host + token + "Origin: http://127.0.0.1:{port}\r\n", 200},
        {"the bridge from its own page by name", "POST /ipc",
         "Host: localhost:{port}\r\n" + token + "Origin: http://localhost:{port}\r\n", 200},
        {"the event stream with its token", events_token, host, 200},
        // A client that sends an empty Origin could as well send none, as navigations do.
        {"the bridge with an empty origin", "POST /ipc", host + token + "Origin: \r\n", 200},

        // The token: only the header for /ipc, only the query for /events, only exactly.
        {"an empty token", "POST /ipc", host + "X-Korvane-Token: \r\n", 401},
        {"a token one character short", "POST /ipc", host + "X-Korvane-Token: " + kToken.substr(1) + "\r\n", 401},
        {"a token one character long", "POST /ipc", host + "X-Korvane-Token: " + kToken + "0\r\n", 401},
        {"the token in another case", "POST /ipc",
         host + "X-Korvane-Token: 0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF\r\n", 401},
        {"the token only in the body", "POST /ipc", host, 401},
        {"the token in a cookie", "POST /ipc", host + "Cookie: X-Korvane-Token=" + kToken + "; token=" + kToken + "\r\n", 401},
        {"the token as a bearer", "POST /ipc", host + "Authorization: Bearer " + kToken + "\r\n", 401},
        {"the token in the query of /ipc", "POST /ipc?token=" + kToken, host, 401},
        {"no token for the event stream", "GET /events", host, 401},
        {"the event stream's token in a header", "GET /events", host + token, 401},
        {"the event stream's token in a cookie", "GET /events", host + "Cookie: token=" + kToken + "\r\n", 401},
        {"a wrong token for the event stream", "GET /events?token=0123", host, 401},

        // Host: only the loopback address or localhost, with this port. DNS rebinding points a
        // name the attacker owns at 127.0.0.1; the browser then sends that name.
        {"no Host", "GET /", "", 403},
        {"an empty Host", "GET /", "Host: \r\n", 403},
        {"no port", "GET /", "Host: 127.0.0.1\r\n", 403},
        {"localhost without a port", "GET /", "Host: localhost\r\n", 403},
        {"another port", "GET /", "Host: 127.0.0.1:{other}\r\n", 403},
        {"localhost on another port", "POST /ipc", "Host: localhost:{other}\r\n" + token, 403},
        {"a rebound name", "POST /ipc", "Host: attacker.example:{port}\r\n" + token, 403},
        {"the address as a subdomain", "POST /ipc", "Host: 127.0.0.1.evil.com:{port}\r\n" + token, 403},
        {"localhost as a subdomain", "POST /ipc", "Host: localhost.attacker:{port}\r\n" + token, 403},
        {"a name ending in localhost", "POST /ipc", "Host: evil-localhost:{port}\r\n" + token, 403},
        {"the port followed by a name", "GET /", "Host: 127.0.0.1:{port}.evil.com\r\n", 403},
        {"user information", "GET /", "Host: evil.com@127.0.0.1:{port}\r\n", 403},
        {"IPv6 loopback", "GET /", "Host: [::1]:{port}\r\n", 403},
        {"the any address", "GET /", "Host: 0.0.0.0:{port}\r\n", 403},
        {"a short form of the address", "GET /", "Host: 127.1:{port}\r\n", 403},
        {"the address as one number", "GET /", "Host: 2130706433:{port}\r\n", 403},
        {"another loopback address", "GET /", "Host: 127.0.0.2:{port}\r\n", 403},
        {"a foreign Host for the event stream", events_token, "Host: attacker.example:{port}\r\n", 403},

        // Origin: none (a navigation) or exactly this server.
        {"a foreign origin", "POST /ipc", host + token + "Origin: http://evil.example\r\n", 403},
        {"a foreign origin on this port", "POST /ipc", host + token + "Origin: http://evil.example:{port}\r\n", 403},
        {"this address on another port", "POST /ipc", host + token + "Origin: http://127.0.0.1:{other}\r\n", 403},
        {"this address over https", "POST /ipc", host + token + "Origin: https://127.0.0.1:{port}\r\n", 403},
        {"this address as a subdomain", "POST /ipc", host + token + "Origin: http://127.0.0.1.evil.com:{port}\r\n", 403},
        {"an opaque origin", "POST /ipc", host + token + "Origin: null\r\n", 403},
        {"an origin with a path", "POST /ipc", host + token + "Origin: http://127.0.0.1:{port}/\r\n", 403},
        {"the window's origin", "POST /ipc", host + token + "Origin: korvane://app\r\n", 403},
        {"a foreign origin for the event stream", events_token, host + "Origin: http://evil.example\r\n", 403},
        {"a foreign origin for the page", "GET /", host + "Origin: http://evil.example\r\n", 403},
        {"a foreign preflight", "OPTIONS /ipc", host + "Origin: http://evil.example\r\n", 403},
        // A foreign Host or Origin is refused before the token is even looked at.
        {"a foreign origin without the token", "POST /ipc", host + "Origin: http://evil.example\r\n", 403},
    };
    for (const Row& row : rows) {
        const bool post = std::string_view(row.request_line).starts_with("POST");
        // Every message carries the token in its body too, where it counts for nothing.
        const std::string body =
            R"({"id": 1, "cmd": "echo", "token": ")" + kToken + R"(", "args": {"token": ")" + kToken + "\"}}";
        const std::string request = replace_port(row.request_line + " HTTP/1.1\r\n" + row.headers, port) +
                                    (post ? "Content-Type: application/json\r\nContent-Length: " +
                                                std::to_string(body.size()) + "\r\n\r\n" + body
                                          : std::string("\r\n"));
        EXPECT_EQ(status_of(port, request), row.status) << row.what << "\n" << request;
    }
}

// The policy as serve mode sends it with the page: no inline script, no eval, no script from a
// data: or blob: address; and 'self' for everything else, so nothing loads from elsewhere.
TEST_F(ServeOriginsTest, ThePagesPolicyAllowsScriptOnlyFromItsOwnFiles) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
    close(fd);

    const std::string header = "Content-Security-Policy: ";
    const auto at = answer.find(header);
    ASSERT_NE(at, std::string::npos) << answer.substr(0, 500);
    ASSERT_EQ(answer.find(header, at + 1), std::string::npos) << "one policy";
    const std::string policy = answer.substr(at + header.size(), answer.find("\r\n", at) - at - header.size());

    std::map<std::string, std::vector<std::string>> directives;
    std::istringstream parts(policy);
    for (std::string part; std::getline(parts, part, ';');) {
        std::istringstream words(part);
        std::string name;
        words >> name;
        for (std::string source; words >> source;) directives[name].push_back(source);
    }
    ASSERT_TRUE(directives.contains("script-src")) << policy;
    EXPECT_EQ(directives["script-src"], std::vector<std::string>{"'self'"}) << policy;
    EXPECT_EQ(directives["default-src"], std::vector<std::string>{"'self'"}) << policy;
    for (const auto& [name, sources] : directives) {
        for (const std::string& source : sources) {
            EXPECT_TRUE(source == "'self'" || source == "'none'" || (name == "style-src" && source == "'unsafe-inline'") ||
                        (name == "img-src" && source == "data:"))
                << name << " allows " << source;
        }
    }
    for (const char* fetched : {"script-src-elem", "script-src-attr", "worker-src", "object-src"}) {
        EXPECT_FALSE(directives.contains(fetched)) << fetched << " would override script-src or default-src";
    }
}

}  // namespace
}  // namespace korvane::shell::serve
