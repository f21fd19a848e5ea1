// No OS code: `korvane --serve`.
#include "shell/serve/serve_mode.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <ostream>

#include "platform/app_restart.h"
#include "platform/random_bytes.h"
#include "platform/shutdown_signal.h"
#include "platform/url_opener.h"
#include "shell/bridge_host.h"
#include "shell/serve/serve_server.h"

namespace korvane::shell::serve {
namespace {

// A browser tab has no window to minimise or drag; quitting stops the server.
class ServeControls : public WindowControls {
public:
    void minimize() override {}
    void toggle_maximize() override {}
    void close() override {}
    void start_drag() override {}
    void quit() override {
        if (server != nullptr) server->stop();
    }
    ServeServer* server = nullptr;  // set once the server exists; it needs the bridge host first
};

}  // namespace

Result<std::string, std::string> new_launch_token() {
    std::array<std::byte, 32> bytes{};
    auto filled = platform::fill_random(bytes);
    if (!filled) return fail("no random launch token: " + filled.error().message);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (const std::byte b : bytes) {
        const auto value = std::to_integer<unsigned>(b);
        token += kHex[value >> 4];
        token += kHex[value & 0xf];
    }
    return token;
}

Result<int, std::string> run_serve_mode(bridge::Dispatcher& dispatcher, EventRelay& events, int port,
                                        std::ostream& out) {
    auto token = new_launch_token();
    if (!token) return fail(std::move(token).error());

    // app_restart only notes the wish: the new instance starts once this one has let go of its
    // port (it may have been given a fixed one).
    std::atomic<bool> restart_requested{false};
    DesktopActions desktop{platform::open_with_default_handler, [&restart_requested]() -> platform::OsResult<void> {
                               restart_requested = true;
                               return {};
                           }};
    ServeControls controls;
    BridgeHost host(dispatcher, &controls, std::move(desktop));
    ServeServer server(host, ServeOptions{.port = port, .token = token.value()});
    controls.server = &server;

    auto bound = server.bind();
    if (!bound) return fail(std::move(bound).error());
    events.attach([&server](std::string message) { server.publish_event(message); });
    {
        platform::ShutdownSignalWatch signals([&server] { server.stop(); });
        out << "Korvane is serving at http://127.0.0.1:" << bound.value() << "/#token=" << token.value() << "\n"
            << std::flush;
        server.run();
    }
    events.detach();

    if (restart_requested) {
        auto started = platform::start_new_instance();
        if (!started) return fail("restarting failed: " + started.error().message);
    }
    return 0;
}

}  // namespace korvane::shell::serve
