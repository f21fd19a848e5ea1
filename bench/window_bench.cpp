// bench/run's WebKitGTK figures, under a display (Xvfb).
//   korvane_window_bench window <started-ns>
//       The application's window as the program opens it (core services, window, embedded page):
//       from <started-ns> (the CLOCK_REALTIME stamp bench/run takes just before starting this
//       program) to the launch overlay lifting. Then the bridge round trip of a trivial direct
//       command through the WebKitGTK transport, timed in the page, alone and while a restore
//       point's script holds the slow lane.
// Its floor is bench/webkit_floor.cpp.
// Prints "name value unit" lines.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/core_services.h"
#include "platform/local_app_data.h"
#include "shell/event_relay.h"
#include "shell/gtk/app_window.h"
#include "shell/window_shell.h"
#include "tests/programs/window_smoke/page_probe.h"

using namespace korvane;
using namespace std::chrono_literals;

namespace {

void print(const std::string& name, double value, const char* unit) {
    std::printf("%s %.3f %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

// The page's own clock when the overlay lifted (it may already have).
constexpr const char* kOverlayLifted = R"JS(
    const lifted = () => document.querySelector('[data-testid="launch-overlay"][data-state="lifted"]');
    if (lifted()) return Date.now();
    return await new Promise((done) => {
        const watch = new MutationObserver(() => { if (lifted()) { watch.disconnect(); done(Date.now()); } });
        watch.observe(document.documentElement, { subtree: true, childList: true, attributes: true });
    });)JS";

// p50 and p99 of `calls` round trips of a trivial command through the page's bridge handler.
constexpr const char* kRoundTrips = R"JS(
    const handler = window.webkit.messageHandlers.korvane;
    const times = [];
    for (let i = 0; i < calls; i += 1) {
        const began = performance.now();
        await handler.postMessage(JSON.stringify({ id: 900000 + i, cmd: 'stop_game_monitor', args: {} }));
        times.push(performance.now() - began);
    }
    times.sort((a, b) => a - b);
    return [times[Math.floor(times.length * 0.5)], times[Math.min(times.length - 1, Math.floor(times.length * 0.99))]];)JS";

bool round_trips(WebKitWebView* view, const std::string& name) {
    const auto answer = window_smoke::run_in_page(view, "const calls = 2000;\n" + std::string(kRoundTrips), 120s);
    double p50 = 0, p99 = 0;
    if (!answer.ok || std::sscanf(answer.text.c_str(), "[%lf,%lf]", &p50, &p99) != 2) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), answer.text.c_str());
        return false;
    }
    print(name + "_p50", p50, "ms");
    print(name + "_p99", p99, "ms");
    return true;
}

int window_program(double started_ms) {
    shell::EventRelay relay;
    app::CoreServices core(relay);
    const auto local = platform::local_app_data_from_environment();
    if (!local) {
        std::fprintf(stderr, "the local application data folder is unknown\n");
        return 1;
    }
    shell::gtk::AppWindow window(core.dispatcher(), relay, *local / "Korvane" / "WebView");
    WebKitWebView* view = window.web_view();
    bool finished = false;
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                         if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                     }),
                     &finished);
    if (!window_smoke::spin_until([&] { return finished; }, 60s)) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    const auto lifted = window_smoke::run_in_page(view, kOverlayLifted, 60s);
    if (!lifted.ok) {
        std::fprintf(stderr, "the launch overlay did not lift: %s\n", lifted.text.c_str());
        return 1;
    }
    print("launch_window", std::stod(lifted.text) - started_ms, "ms");

    (void)window_smoke::run_in_page(view, "const calls = 200;\n" + std::string(kRoundTrips), 60s);  // warm up
    if (!round_trips(view, "roundtrip_webkit")) return 1;
    // The slow lane busy with a restore point's script (the bench's PowerShell sleeps first).
    (void)window_smoke::run_in_page(view, R"JS(
        window.webkit.messageHandlers.korvane.postMessage(JSON.stringify({ id: 899999, cmd: 'create_restore_point', args: {} }));
        return true;)JS");
    return round_trips(view, "roundtrip_webkit_during_script") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    shell::prepare_native_window();  // as the program does before its core starts
    if (argc != 3 || std::string(argv[1]) != "window" || !gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "usage (under a display): korvane_window_bench window <started-ns>\n");
        return 2;
    }
    return window_program(std::stod(argv[2]) / 1e6);
}
