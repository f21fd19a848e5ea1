// bench/run's WebKitGTK figures, under a display (Xvfb).
//   korvane_window_bench window <started-ns>
//       The application's window as the program opens it (core services, window, embedded page):
//       from <started-ns> (the CLOCK_REALTIME stamp bench/run takes just before starting this
//       program) to the launch overlay lifting. Then the bridge round trip of a trivial direct
//       command through the WebKitGTK transport, timed in the page, alone and while a restore
//       point's script holds the slow lane.
//   korvane_window_bench idle <seconds>
//       The same window, its page moved to another screen than the dashboard and left alone:
//       after a settling time longer than the samplers' idle limit, for <seconds>, the load
//       samples taken and the child processes started (any program, any depth). Then, as a check
//       that both can be seen, the page polls get_live_stats once a second for 5 s: the samples
//       taken meanwhile, and how long after the last call the sampler threads end.
// Its floor is bench/webkit_floor.cpp.
// Prints "name value unit" lines.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <unistd.h>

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

bool page_loaded(WebKitWebView* view) {
    bool finished = false;
    const gulong handler = g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                                                if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                                            }),
                                            &finished);
    const bool loaded = window_smoke::spin_until([&] { return finished; }, 60s);
    g_signal_handler_disconnect(view, handler);
    if (!loaded) std::fprintf(stderr, "the page did not load\n");
    return loaded;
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
    if (!page_loaded(view)) return 1;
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

// The processes below this one, at any depth (WebKitGTK's own and anything they start).
std::set<int> descendants() {
    std::set<int> found;
    std::vector<int> parents{static_cast<int>(getpid())};
    while (!parents.empty()) {
        const int parent = parents.back();
        parents.pop_back();
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(parent) + "/task", error)) {
            std::ifstream children(task.path() / "children");
            for (int child = 0; children >> child;) {
                if (found.insert(child).second) parents.push_back(child);
            }
        }
    }
    return found;
}

// This process's threads named as the load samplers name theirs.
int sampler_threads() {
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "korvane-sampler") ++count;
    }
    return count;
}

std::uint64_t samples_taken(services::live_stats::LiveState& state) {
    std::uint64_t total = 0;
    for (const auto& cell : {state.cpu, state.gpu}) {
        std::lock_guard lock(cell->mutex);
        total += cell->samples;
    }
    return total;
}

// Keeps the window's loop turning for `span`, calling `each` every 50 ms.
void idle_for(std::chrono::milliseconds span, const std::function<void()>& each) {
    const auto until = std::chrono::steady_clock::now() + span;
    (void)window_smoke::spin_until(
        [&] {
            each();
            return std::chrono::steady_clock::now() >= until;
        },
        span + 1s);
}

int idle_program(int seconds) {
    shell::EventRelay relay;
    app::CoreServices core(relay);
    const auto local = platform::local_app_data_from_environment();
    if (!local) {
        std::fprintf(stderr, "the local application data folder is unknown\n");
        return 1;
    }
    shell::gtk::AppWindow window(core.dispatcher(), relay, *local / "Korvane" / "WebView");
    WebKitWebView* view = window.web_view();
    if (!page_loaded(view)) return 1;
    if (!window_smoke::run_in_page(view, kOverlayLifted, 60s).ok) {
        std::fprintf(stderr, "the launch overlay did not lift\n");
        return 1;
    }
    const auto moved = window_smoke::run_in_page(view, R"JS(
        const button = [...document.querySelectorAll('nav.sidebar button')].find((b) => b.textContent.includes('Recovery'));
        if (!button) throw new Error('no Recovery button in the sidebar');
        button.click();
        return true;)JS");
    if (!moved.ok) {
        std::fprintf(stderr, "the page could not be moved off the dashboard: %s\n", moved.text.c_str());
        return 1;
    }
    idle_for(12s, [] {});  // past the samplers' idle limit, should the page have polled before

    const std::set<int> before = descendants();
    std::set<int> started;
    const std::uint64_t samples_before = samples_taken(core.live_state());
    idle_for(std::chrono::seconds(seconds), [&] {
        for (const int child : descendants()) {
            if (!before.contains(child)) started.insert(child);
        }
    });
    std::printf("idle_other_screen_samples_taken %llu count\n",
                static_cast<unsigned long long>(samples_taken(core.live_state()) - samples_before));
    std::printf("idle_other_screen_children_started %zu count\n", started.size());
    std::fflush(stdout);

    // The check: the page asks, as a dashboard that shows the load does.
    const std::uint64_t polled_from = samples_taken(core.live_state());
    const auto polled = window_smoke::run_in_page(view, R"JS(
        const handler = window.webkit.messageHandlers.korvane;
        for (let i = 0; i < 5; i += 1) {
            await handler.postMessage(JSON.stringify({ id: 910000 + i, cmd: 'get_live_stats', args: {} }));
            if (i < 4) await new Promise((done) => setTimeout(done, 1000));
        }
        return true;)JS");
    if (!polled.ok) {
        std::fprintf(stderr, "get_live_stats from the page: %s\n", polled.text.c_str());
        return 1;
    }
    const auto last_call = std::chrono::steady_clock::now();
    std::printf("polled_5s_samples_taken %llu count\n",
                static_cast<unsigned long long>(samples_taken(core.live_state()) - polled_from));
    std::optional<std::chrono::steady_clock::time_point> ended;
    idle_for(15s, [&] {
        if (!ended && sampler_threads() == 0) ended = std::chrono::steady_clock::now();
    });
    if (!ended) {
        std::fprintf(stderr, "the sampler threads were still running 15 s after the last call\n");
        return 1;
    }
    print("samplers_end_after_last_call", std::chrono::duration<double>(*ended - last_call).count(), "s");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    shell::prepare_native_window();  // as the program does before its core starts
    const std::string mode = argc == 3 ? argv[1] : "";
    if ((mode != "window" && mode != "idle") || !gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr,
                     "usage (under a display): korvane_window_bench window <started-ns>\n"
                     "                         korvane_window_bench idle <seconds>\n");
        return 2;
    }
    if (mode == "idle") return idle_program(std::stoi(argv[2]));
    return window_program(std::stod(argv[2]) / 1e6);
}
