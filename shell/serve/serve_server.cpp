// No OS code (cpp-httplib owns the sockets): serve mode's loopback HTTP server.
#include "shell/serve/serve_server.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "core/bridge/worker_pool.h"
#include "platform/thread_name.h"

#include "shell/assets.h"
#include "shell/content_policy.h"
#include "shell/serve/event_stream.h"
#include "shell/serve/request_checks.h"

namespace korvane::shell::serve {
namespace {

constexpr const char* kTokenHeader = "X-Korvane-Token";
constexpr const char* kLoopback = "127.0.0.1";
// One thread per open connection: the /events streams and kept-alive connections each hold one,
// as does a request waiting for a direct command (a restore point, minutes). Threads start when
// a connection needs one and end after a while without one, so the cap only bounds a flood.
constexpr std::size_t kMaxConnectionThreads = 128;
constexpr std::chrono::seconds kIdleThreadLife{10};
// How long a kept-alive connection may sit idle before the server closes it. The page's polling
// keeps its connection busy well within this, so in use it stays open for good; it is short
// because stopping the server waits for idle connections to time out (httplib cannot end them
// early), and a new connection on loopback costs a fraction of a millisecond.
constexpr time_t kKeepAliveSeconds = 5;

// httplib's connection queue over a pool that grows on demand, so that a connection is never
// queued behind others that hold their threads (event streams) however many there are.
class GrowingTaskQueue : public httplib::TaskQueue {
public:
    GrowingTaskQueue()
        : pool_(std::in_place, bridge::WorkerPoolOptions{.max_workers = kMaxConnectionThreads,
                                                         .thread_name = "korvane-http",
                                                         .idle_timeout = kIdleThreadLife}) {}
    void enqueue(std::function<void()> fn) override { pool_->post(std::move(fn)); }
    // Finishes the connections in hand, then joins their threads.
    void shutdown() override { pool_.reset(); }

private:
    std::optional<bridge::WorkerPool> pool_;
};

void refuse(httplib::Response& res, int status, const char* text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace

struct ServeServer::Impl {
    BridgeHost& host;
    ServeOptions options;
    httplib::Server server;
    EventBroadcaster events;
    std::atomic<bool> stopping{false};
    int port = 0;
    std::mutex run_mutex;
    std::condition_variable run_changed;
    bool listener_done = false;

    Impl(BridgeHost& bridge_host, ServeOptions serve_options)
        : host(bridge_host), options(std::move(serve_options)), events(options.event_queue_per_client) {}

    void install_routes() {
        server.new_task_queue = [] { return new GrowingTaskQueue(); };
        // Each answer goes out at once, not after the client's delayed acknowledgement of the
        // headers; and a connection serves as many requests as the page sends over it.
        server.set_tcp_nodelay(true);
        server.set_keep_alive_max_count(std::numeric_limits<std::size_t>::max());
        server.set_keep_alive_timeout(kKeepAliveSeconds);
        server.set_payload_max_length(options.max_body_bytes);
        server.set_default_headers({
            {"Content-Security-Policy", content_security_policy(IpcChannel::SameOriginHttp)},
            {"X-Content-Type-Options", "nosniff"},
        });
        server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            std::optional<std::string> origin;
            if (req.has_header("Origin")) origin = req.get_header_value("Origin");
            if (!host_allowed(req.get_header_value("Host"), port) || !origin_allowed(origin, port)) {
                refuse(res, 403, "Forbidden");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server.Post("/ipc", [this](const httplib::Request& req, httplib::Response& res) { handle_ipc(req, res); });
        server.Get("/events", [this](const httplib::Request& req, httplib::Response& res) { handle_events(req, res); });
        server.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
            // The raw target: the asset lookup refuses anything encoded rather than decode it.
            const std::string_view path = target_path(req.target);
            const auto asset = find_asset(path);
            if (!asset) {
                refuse(res, 404, "Not found");
                return;
            }
            if (path == "/" || path == "/index.html") res.set_header("Cache-Control", "no-store");
            // Sent as they are, never compressed: httplib would otherwise compress every text
            // file for each request at brotli's highest quality (about half a second for the
            // script), which on loopback costs far more than the bytes it saves. A body set
            // with its length through a provider is the form httplib leaves alone.
            const std::string_view body = asset->body;
            if (body.empty()) {
                res.set_content(std::string(), std::string(asset->mime_type));
                return;
            }
            res.set_content_provider(body.size(), std::string(asset->mime_type),
                                     [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         return sink.write(body.data() + offset, length);
                                     });
        });
        server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (res.body.empty()) res.set_content("HTTP " + std::to_string(res.status), "text/plain; charset=utf-8");
        });
    }

    void handle_ipc(const httplib::Request& req, httplib::Response& res) {
        if (!token_matches(req.get_header_value(kTokenHeader), options.token)) {
            refuse(res, 401, "Unauthorized");
            return;
        }
        // The reply may come long after this handler gave up (shutdown): it owns its promise.
        auto promise = std::make_shared<std::promise<std::string>>();
        auto answer = promise->get_future();
        host.handle_message(req.body, [promise](std::string reply) { promise->set_value(std::move(reply)); });
        while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            if (stopping) {
                refuse(res, 503, "Korvane is shutting down.");
                return;
            }
        }
        res.set_header("Cache-Control", "no-store");
        res.set_content(answer.get(), "application/json; charset=utf-8");
    }

    void handle_events(const httplib::Request& req, httplib::Response& res) {
        if (!token_matches(req.get_param_value("token"), options.token)) {
            refuse(res, 401, "Unauthorized");
            return;
        }
        auto client = events.subscribe();
        if (!client) {
            refuse(res, 503, "Korvane is shutting down.");
            return;
        }
        res.set_header("Cache-Control", "no-store");
        const auto interval = options.keep_alive_interval;
        res.set_chunked_content_provider(
            "text/event-stream",
            [client, interval](std::size_t, httplib::DataSink& sink) {
                const auto message = client->next(interval);
                // Closed: the server is stopping or the client fell too far behind. Either way
                // the connection ends; an EventSource reconnects by itself.
                if (client->closed()) return false;
                const std::string chunk = message ? "data: " + *message + "\n\n" : std::string(": keep-alive\n\n");
                return sink.write(chunk.data(), chunk.size());
            },
            [client](bool) { client->close(); });
    }
};

ServeServer::ServeServer(BridgeHost& host, ServeOptions options)
    : impl_(std::make_unique<Impl>(host, std::move(options))) {
    impl_->install_routes();
}

ServeServer::~ServeServer() = default;

Result<int, std::string> ServeServer::bind() {
    const std::string where = std::string(kLoopback) + ":" + std::to_string(impl_->options.port);
    if (impl_->options.port == 0) {
        const int port = impl_->server.bind_to_any_port(kLoopback);
        if (port <= 0) return fail("cannot listen on " + where);
        impl_->port = port;
    } else {
        if (!impl_->server.bind_to_port(kLoopback, impl_->options.port)) return fail("cannot listen on " + where);
        impl_->port = impl_->options.port;
    }
    return impl_->port;
}

void ServeServer::run() {
    Impl& impl = *impl_;
    std::thread listener([&impl] {
        platform::name_this_thread("korvane-listen");
        impl.server.listen_after_bind();
        std::lock_guard lock(impl.run_mutex);
        impl.listener_done = true;
        impl.run_changed.notify_all();
    });
    std::unique_lock lock(impl.run_mutex);
    impl.run_changed.wait(lock, [&impl] { return impl.stopping || impl.listener_done; });
    // httplib's stop() acts only on a server that is already accepting: wait for that first,
    // so a stop that came early (a signal during start-up) is not lost.
    while (!impl.listener_done && !impl.server.is_running()) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.lock();
    }
    lock.unlock();
    impl.server.stop();
    listener.join();
}

void ServeServer::stop() {
    impl_->stopping = true;
    impl_->events.shut_down();
    std::lock_guard lock(impl_->run_mutex);
    impl_->run_changed.notify_all();
}

void ServeServer::publish_event(const std::string& message_text) { impl_->events.publish(message_text); }

}  // namespace korvane::shell::serve
