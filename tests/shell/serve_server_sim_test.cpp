// Serve mode's server in-process, over real loopback HTTP.
#include "shell/serve/serve_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "shell/content_policy.h"
#include "shell/embedded_page.h"
#include "shell/event_relay.h"

namespace korvane::shell::serve {
namespace {

// Answers with its own arguments. They are captured by value, because the command runs after this
// function has returned; the second function turns a failure text into a failed reply.
Result<bridge::PreparedCommand, std::string> echo(const Json& args, bridge::Context&) {
    return bridge::PreparedCommand{[args] { return Reply(args); }, [](const std::string& r) { return Reply(fail(r)); }};
}
// Sends the events named in "names", in order.
Result<bridge::PreparedCommand, std::string> emit(const Json& args, bridge::Context& context) {
    // The context is captured by reference, so it has to outlive the prepared command.
    return bridge::PreparedCommand{[args, &context] {
                                       for (const auto& name : args.at("names")) {
                                           context.events.emit(name.get<std::string>(), Json{{"n", name}});
                                       }
                                       return Reply(Json(nullptr));
                                   },
                                   [](const std::string& r) { return Reply(fail(r)); }};
}
constexpr bridge::CommandSpec kTable[] = {{"echo", bridge::CommandKind::Direct, echo},
                                          {"emit", bridge::CommandKind::Direct, emit}};

const std::string kToken(64, 'c');

// Runs a real server on a thread of its own for each test. An event goes from the command through
// the relay to the server and on to the open streams.
class ServeServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Binding comes first and apart from running: the port is known, and connections can be
        // made, before the thread has got going.
        auto bound = server.bind();
        ASSERT_TRUE(bound) << bound.error();
        port = bound.value();
        relay.attach([this](std::string message) { server.publish_event(message); });
        // run() blocks until stop() is called, hence the separate thread.
        running = std::async(std::launch::async, [this] { server.run(); });
    }
    void TearDown() override {
        // Some tests have stopped the server already, so a second stop must do no harm.
        server.stop();
        // When SetUp fails at the bind, no thread was started, yet TearDown still runs.
        if (running.valid()) {
            EXPECT_EQ(running.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        }
        // The relay is detached only after the server has stopped, since its callback uses the
        // server.
        relay.detach();
    }

    httplib::Client client() {
        httplib::Client c("127.0.0.1", port);
        c.set_url_encode(false);  // the targets below go out exactly as written
        return c;
    }
    // A request that got no HTTP answer at all gives -1, which no expected status equals.
    int status_of(const httplib::Result& result) { return result ? result->status : -1; }
    // The valid token is the default, so a test of something else need not name it. Passing {}
    // sends none.
    httplib::Result ipc(const std::string& body, httplib::Headers headers = {{"X-Korvane-Token", kToken}}) {
        return client().Post("/ipc", headers, body, "application/json");
    }

    // The order of the members matters: each is built from the ones above it and destroyed before
    // them. The future comes last, so its destructor waits for run() while the server still
    // exists.
    EventRelay relay;
    bridge::Dispatcher dispatcher{bridge::Context{relay}, kTable};
    BridgeHost host{dispatcher, nullptr};
    // Port 0 lets the system pick a free one. The small body cap makes 413 easy to reach, and the
    // short keep-alive interval gives a new stream its first bytes soon.
    ServeServer server{host, ServeOptions{.port = 0,
                                          .token = kToken,
                                          .max_body_bytes = 4096,
                                          .keep_alive_interval = std::chrono::milliseconds(50)}};
    int port = 0;
    std::future<void> running;
};

TEST_F(ServeServerTest, ThePageIsServedWithItsPolicyHeaders) {
    auto index = client().Get("/");
    ASSERT_EQ(status_of(index), 200);
    EXPECT_EQ(index->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(index->get_header_value("Content-Security-Policy"), content_security_policy(IpcChannel::SameOriginHttp));
    EXPECT_EQ(index->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(index->get_header_value("Cache-Control"), "no-store");
    EXPECT_NE(index->body.find("<div id=\"app\">"), std::string::npos);

    // Files go out as they are, whatever encodings the browser offers (compressing them for
    // each request costs far more than loopback saves).
    auto raw = client();
    // With decompression on, the client would unpack the body and hide what was really sent.
    raw.set_decompress(false);
    for (const EmbeddedFile& file : embedded_page_files()) {
        // The added query must not change which file is found.
        auto asset = raw.Get(std::string(file.path) + "?cache=1", {{"Accept-Encoding", "gzip, deflate, br"}});
        ASSERT_EQ(status_of(asset), 200) << file.path;
        EXPECT_EQ(asset->body, file.body) << file.path;
        EXPECT_FALSE(asset->has_header("Content-Encoding")) << file.path;
        EXPECT_EQ(asset->get_header_value("X-Content-Type-Options"), "nosniff");
    }
}

TEST_F(ServeServerTest, TraversalAndEncodedPathsAreNotFound) {
    std::string script;
    // A real script name is needed: if the server decoded "%2f" in "/assets%2f" plus that name, it
    // would find the file and answer 200 instead of 404.
    for (const EmbeddedFile& file : embedded_page_files()) {
        if (file.path.ends_with(".js")) script = std::string(file.path);
    }
    const std::string name = script.substr(script.rfind('/') + 1);
    // "/ipc" is in the list because a GET on it is no page file; the bridge is reached with POST.
    const std::string targets[] = {"/assets/../index.html", "/%2e%2e/index.html", "/assets%2f" + name,
                                      "/assets%5c" + name, "/index.html%00", "//index.html", "/ipc",
                                      "/etc/passwd", "/../../../../etc/passwd"};
    for (const std::string& target : targets) {
        EXPECT_EQ(status_of(client().Get(target)), 404) << target;
    }
}

TEST_F(ServeServerTest, IpcNeedsTheTokenHeader) {
    const std::string request = R"({"id": 5, "cmd": "echo", "args": {"x": 1}})";
    auto answered = ipc(request);
    ASSERT_EQ(status_of(answered), 200);
    EXPECT_EQ(Json::parse(answered->body), Json::parse(R"({"id": 5, "ok": true, "value": {"x": 1}})"));
    EXPECT_EQ(answered->get_header_value("Content-Type"), "application/json; charset=utf-8");

    EXPECT_EQ(status_of(ipc(request, {})), 401);
    EXPECT_EQ(status_of(ipc(request, {{"X-Korvane-Token", std::string(64, 'd')}})), 401);
    // A token that is right but one character short counts as no token.
    EXPECT_EQ(status_of(ipc(request, {{"X-Korvane-Token", kToken.substr(1)}})), 401);
    EXPECT_EQ(status_of(client().Post("/ipc?token=" + kToken, request, "application/json")), 401)
        << "the query form is for /events only";
    // The 5000 characters of padding pass the 4096-byte cap, and the token is valid, so only the
    // size can cause the refusal.
    EXPECT_EQ(status_of(ipc(R"({"id": 6, "cmd": "echo", "args": {"pad": ")" + std::string(5000, 'x') + "\"}}")), 413);
}

TEST_F(ServeServerTest, ForeignHostsAndOriginsAreForbidden) {
    const std::string request = R"({"id": 1, "cmd": "echo", "args": {}})";
    const std::string self = "http://127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(status_of(client().Get("/", {{"Host", "evil.example"}})), 403);
    // The token is valid in these requests, so the 403 comes from the host or the origin alone.
    EXPECT_EQ(status_of(ipc(request, {{"X-Korvane-Token", kToken}, {"Host", "evil.example:" + std::to_string(port)}})), 403);
    EXPECT_EQ(status_of(ipc(request, {{"X-Korvane-Token", kToken}, {"Origin", "http://evil.example"}})), 403);
    EXPECT_EQ(status_of(client().Get("/events?token=" + kToken, {{"Origin", "http://evil.example"}})), 403);
    EXPECT_EQ(status_of(ipc(request, {{"X-Korvane-Token", kToken}, {"Origin", self}})), 200);
    EXPECT_EQ(status_of(client().Get("/", {{"Host", "localhost:" + std::to_string(port)}})), 200);
}

TEST_F(ServeServerTest, EventsNeedTheTokenAndArriveInOrder) {
    EXPECT_EQ(status_of(client().Get("/events")), 401);
    EXPECT_EQ(status_of(client().Get("/events?token=" + std::string(64, 'd'))), 401);

    std::promise<void> subscribed;
    std::string stream;
    // Get returns only when the stream ends or the receiver returns false, so it runs on a second
    // thread while this one sends the events.
    auto reading = std::async(std::launch::async, [&] {
        bool told = false;
        return client().Get("/events?token=" + kToken, [&](const char* data, std::size_t length) {
            stream.append(data, length);
            // The receiver is called for each piece of data, and setting a promise twice throws,
            // so only the first call does it.
            if (!told) {  // the first keep-alive line: the stream is open
                told = true;
                subscribed.set_value();
            }
            // Returning false ends the request. That happens once the third event is complete,
            // with the blank line that closes it; a piece may hold less than one event, so the
            // whole text is searched.
            return stream.find("\"c\"}}\n\n") == std::string::npos;
        });
    });
    // The events are sent only when the stream is known to be open; otherwise the emit could
    // overtake the subscription.
    ASSERT_EQ(subscribed.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_EQ(status_of(ipc(R"({"id": 2, "cmd": "emit", "args": {"names": ["a", "b", "c"]}})")), 200);
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    reading.get();

    std::string data_lines;
    // Collects only the data lines, since keep-alive lines may fall between the events at any
    // point. Each search goes on from the end of the line found before.
    for (std::size_t at = 0; (at = stream.find("data: ", at)) != std::string::npos;) {
        const auto end = stream.find('\n', at);
        data_lines += stream.substr(at, end - at) + "\n";
        at = end;
    }
    EXPECT_EQ(data_lines,
              "data: {\"event\":\"a\",\"payload\":{\"n\":\"a\"}}\n"
              "data: {\"event\":\"b\",\"payload\":{\"n\":\"b\"}}\n"
              "data: {\"event\":\"c\",\"payload\":{\"n\":\"c\"}}\n");
}

TEST_F(ServeServerTest, StopEndsOpenEventStreams) {
    // Atomic because the reader's thread sets it while this one polls it.
    std::atomic<bool> got_bytes{false};
    auto reading = std::async(std::launch::async, [&] {
        return client().Get("/events?token=" + kToken, [&](const char*, std::size_t) {
            got_bytes = true;
            // The receiver never ends the stream itself, so only the server's stop can.
            return true;
        });
    });
    // At most 500 rounds of 10 ms, about 5 s, for the first bytes.
    for (int i = 0; i < 500 && !got_bytes; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(got_bytes);
    server.stop();
    EXPECT_EQ(running.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "run() returned";
    // Both sides are checked: run() has to return, and the client must not be left waiting on a
    // dead stream.
    EXPECT_EQ(reading.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the client saw the end";
}

// A plain loopback socket, to see what the server does with one connection.
class RawConnection {
public:
    explicit RawConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Port and address go into the structure in network byte order.
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A constructor cannot return a failure, so the result is kept for the test to assert.
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawConnection() { close(fd_); }
    // The object closes its socket when destroyed; a copy would close the same number twice.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }

    // Sends one request and reads its whole answer (headers and a Content-Length body); empty
    // when the server closed the connection instead.
    std::string exchange(const std::string& request) {
        // MSG_NOSIGNAL turns a connection closed by the server into an error result. Without it
        // SIGPIPE would end the whole test program.
        if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return {};
        std::string answer;
        char buffer[4096];
        for (;;) {
            // An answer may come in several pieces, so after each one the text so far is checked
            // for the end of its headers.
            const auto head_end = answer.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                const auto length_at = answer.find("Content-Length: ");
                // 16 is the length of "Content-Length: ". Without that header the body counts as
                // empty.
                const std::size_t length = length_at == std::string::npos ? 0 : std::stoul(answer.substr(length_at + 16));
                // With headers ending at 100 and a body of 20, the answer is complete at 100 + 4 +
                // 20 = 124 bytes. Stopping there matters, because on a kept connection recv would
                // wait for more.
                if (answer.size() >= head_end + 4 + length) return answer;
            }
            const ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
            // 0 means the server closed the connection, a negative value an error; a partial
            // answer is dropped in both cases.
            if (got <= 0) return {};
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }

private:
    int fd_;
    bool connected_ = false;
};

// Sends 12 requests one after the other on the same socket. A server that closed it after some
// number of them would give an empty answer in that round.
TEST_F(ServeServerTest, OneConnectionCarriesEveryRequestThePageSends) {
    RawConnection connection(port);
    ASSERT_TRUE(connection.connected());
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        const std::string body = R"({"id": )" + std::to_string(n) + R"(, "cmd": "echo", "args": {}})";
        const std::string answer = connection.exchange(
            "POST /ipc HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Korvane-Token: " + kToken +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        ASSERT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
        // The header would announce a close after this answer, even though the answer itself is
        // fine.
        EXPECT_EQ(answer.find("Connection: close"), std::string::npos) << answer;
        EXPECT_NE(answer.find(R"("id":)" + std::to_string(n)), std::string::npos) << answer;
    }
}

TEST_F(ServeServerTest, StopEndsAConnectionKeptOpenAndIdle) {
    RawConnection connection(port);
    ASSERT_TRUE(connection.connected());
    // HTTP/1.1 keeps a connection open unless told otherwise, so after this answer it stays open
    // with nothing to do.
    const std::string answer = connection.exchange("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
    ASSERT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 200);
    // The connection is still held here, so run() must return without waiting for the client to
    // close it.
    server.stop();
    EXPECT_EQ(running.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "run() returned";
}

// An event stream stays open as long as its page does. If each one held a worker of a smaller
// pool, the bridge call would wait until a stream ended.
TEST_F(ServeServerTest, ManyOpenEventStreamsLeaveTheBridgeAnswering) {
    constexpr int kStreams = 24;
    std::atomic<int> open_streams{0};
    std::vector<std::future<httplib::Result>> readers;
    for (int i = 0; i < kStreams; ++i) {
        readers.push_back(std::async(std::launch::async, [&] {
            bool counted = false;
            return client().Get("/events?token=" + kToken, [&](const char*, std::size_t) {
                // Each reader counts once, at its first bytes, so the total is the number of open
                // streams and not of the pieces received.
                if (!counted) ++open_streams;
                counted = true;
                return true;
            });
        }));
    }
    // Up to 10 s for all 24 streams; the call below proves something only while they are all open.
    for (int i = 0; i < 1000 && open_streams < kStreams; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(open_streams.load(), kStreams);
    // Run on its own thread so that the wait has a limit and a queued call shows up as a failure.
    auto answered = std::async(std::launch::async, [&] { return status_of(ipc(R"({"id": 1, "cmd": "echo", "args": {}})")); });
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the bridge call was queued";
    EXPECT_EQ(answered.get(), 200);
    server.stop();
    // The receivers always return true, so the readers finish only because the stop ended their
    // streams.
    for (auto& reader : readers) EXPECT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
}  // namespace korvane::shell::serve
