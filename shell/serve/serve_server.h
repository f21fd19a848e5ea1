// No OS code: serve mode's loopback HTTP server: the embedded page, POST /ipc and GET /events.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/result.h"
#include "shell/bridge_host.h"

namespace korvane::shell::serve {

struct ServeOptions {
    int port = 0;  // 0: any free port
    std::string token;
    std::size_t max_body_bytes = 1 << 20;
    // How often an idle /events stream gets a comment line, which also finds clients that left.
    std::chrono::milliseconds keep_alive_interval{15000};
    std::size_t event_queue_per_client = 1024;
};

// Binds 127.0.0.1 only. Every request must carry Host 127.0.0.1:<port> or localhost:<port> and,
// when it has an Origin, this server's own (else 403). The page's files are served with the
// Content-Security-Policy, X-Content-Type-Options: nosniff, and Cache-Control: no-store on
// index.html; unknown paths are 404. POST /ipc needs the X-Korvane-Token header and
// GET /events?token= the token (else 401); bodies over max_body_bytes are refused (413).
class ServeServer {
public:
    ServeServer(BridgeHost& host, ServeOptions options);
    ~ServeServer();
    ServeServer(const ServeServer&) = delete;
    ServeServer& operator=(const ServeServer&) = delete;

    // Binds the socket; answers the port, or the reason it could not.
    Result<int, std::string> bind();
    // Serves on the calling thread until stop().
    void run();
    // Callable from any thread (a handler, a signal watch), before or during run().
    void stop();
    // Sends one event message to every /events client. Never blocks on a client.
    void publish_event(const std::string& message_text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvane::shell::serve
