// Linux only (WebKitGTK): opens the real window on the embedded page and checks, end to end, that
// the page loads under its policy, that commands and events cross the bridge, that the window keeps
// its minimum size and stays on its own origin, and that it paints. Prints one line per check and
// "window: N passed, N failed"; the exit code is 0 only when every check passed.
#include <gtk/gtk.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iostream>
#include <set>
#include <string>
#include <thread>

#include "app/core_services.h"
#include "shell/event_relay.h"
#include "shell/gtk/app_window.h"
#include "shell/page_origin.h"
#include "shell/window_shell.h"
#include "tests/programs/window_smoke/foreign_origin.h"
#include "tests/programs/window_smoke/hostile_page.h"
#include "tests/programs/window_smoke/page_probe.h"
#include "tests/programs/window_smoke/selection_dialogs.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace korvane;
using window_smoke::run_in_page;
using window_smoke::spin_until;
using window_smoke::wait_in_page;

namespace {

// Running totals behind the summary line and the exit code. They are plain ints without a lock:
// the emitter thread in check_bridge calls only relay.emit and never touches them.
int passed = 0;
int failed = 0;

// Counts and prints one result. A failure does not stop the run, so a caller that cannot go on
// without the thing it checked has to return by itself. The detail is printed only on failure, and
// the flush keeps the lines already printed if the program dies later.
void check(const std::string& name, bool ok, const std::string& detail = {}) {
    (ok ? passed : failed) += 1;
    std::cout << (ok ? "ok   " : "FAIL ") << name << (ok || detail.empty() ? "" : ": " + detail) << "\n" << std::flush;
}

// The exit code is 1 for one failure or for many; the count itself appears only in the printed
// line.
int summary() {
    std::cout << "window: " << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}

// A machine of its own for this run: registry, profile folders and the web view's storage.
fs::path fresh_sim_root() {
    // mkdtemp replaces the six X characters in place, so the text must be writable, and after the
    // call it holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "korvane-window-smoke-XXXXXX").string();
    // The empty path is the failure signal that main tests before it builds anything.
    if (mkdtemp(pattern.data()) == nullptr) return {};
    // Set before main builds the core and the window, so that child processes inherit it too: the
    // script written below expands this variable to find where to leave its note.
    setenv("KORVANE_SIM_ROOT", pattern.c_str(), 1);
    setenv("KORVANE_SIM_POWERSHELL", KORVANE_SIM_POWERSHELL_EXE, 1);
    // The desktop's URL handler is a script that notes what it was asked to open.
    const fs::path bin = fs::path(pattern) / "bin";
    fs::create_directories(bin);
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is made executable. Its printf adds no newline, which lets check_opener compare
    // the note with the address exactly.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > \"$KORVANE_SIM_ROOT/opened-url\"\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    // Our folder goes first so that this xdg-open is found before an installed one, for example
    // "<root>/bin:/usr/bin:/bin" when PATH was not set.
    setenv("PATH", (bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
    return pattern;
}

// The view has no address until a load starts, and a std::string must not be built from a null
// pointer.
std::string current_uri(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri != nullptr ? uri : "";
}

// Has to run before the other checks: they run scripts in the page and rely on it being loaded and
// rendered.
void check_page_loads(shell::gtk::AppWindow& window) {
    WebKitWebView* view = window.web_view();
    bool finished = false;
    std::string failure;
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                         if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                     }),
                     &finished);
    const bool loaded = spin_until([&] { return finished; }, 30s);
    // WebKit reports a load as finished after a failed one too, so the address is compared as well
    // as the flag.
    check("the page loads from " + std::string(shell::kWebKitStartPage), loaded && current_uri(view) == shell::kWebKitStartPage,
          "loaded=" + std::to_string(loaded) + " uri=" + current_uri(view));

    // A finished load does not mean the page's scripts have built their elements yet, so this
    // polls. The style check below looks up the same title bar and would raise an error without
    // it.
    const bool rendered =
        wait_in_page(view, "return document.title === 'Korvane' && !!document.querySelector('header.titlebar');", 20s);
    check("the page renders its frame (title bar present)", rendered);

    const auto styled = run_in_page(view, R"JS(
        const style = getComputedStyle(document.querySelector('header.titlebar'));
        return [style.height, style.backgroundColor];)JS");
    // The raw string needs its own delimiter x, because the expected text contains a closing
    // parenthesis followed by a quote, which would end a plain raw string early.
    check("the page's style sheet applies", styled.ok && styled.text == R"x(["36px","rgb(11, 11, 12)"])x", styled.text);

    // Answers arrive as JSON text, so a string result carries its own quotes: the word function is
    // compared as "function" with the quotes included.
    const auto transport = run_in_page(view, "return typeof window.__korvaneEvent;");
    check("the page chose the WebKit transport", transport.ok && transport.text == "\"function\"", transport.text);

    // A file that is not embedded, or a path that climbs out, is answered "Not Found".
    const auto missing = run_in_page(view, R"JS(
        const bodyOf = (path) => new Promise((resolve) => {
          const frame = document.createElement('iframe');
          frame.src = path;
          frame.onload = () => { resolve(frame.contentDocument.body.textContent); frame.remove(); };
          document.body.append(frame);
        });
        return [await bodyOf('/assets/no-such-file.js'), await bodyOf('/assets/..%2Findex.html')];)JS");
    // The slash in the second path is written %2F so that the URL parser does not resolve the ".."
    // itself; the path reaches the handler still climbing.
    check("an unknown path is not served", missing.ok && missing.text == R"(["Not Found","Not Found"])", missing.text);
    // A refused eval throws. Catching it turns the refusal into an ordinary value, so a script
    // that fails for some other reason still fails the check through ok.
    const auto eval_answer = run_in_page(view, "try { eval('1'); return 'allowed'; } catch (e) { return 'blocked'; }");
    check("the Content-Security-Policy header is in force (eval blocked)",
          eval_answer.ok && eval_answer.text == "\"blocked\"", eval_answer.text);
}

// Tests both directions: commands from the page with their replies, then events pushed from the
// program through the relay. Each reply is a JSON string that repeats the id of its request, and
// an unknown command must still get a reply, with ok false and an error text.
void check_bridge(shell::gtk::AppWindow& window, shell::EventRelay& relay) {
    WebKitWebView* view = window.web_view();
    const auto elevated = run_in_page(view, R"JS(
        const handler = window.webkit.messageHandlers.korvane;
        const ok = JSON.parse(await handler.postMessage(JSON.stringify({ id: 7001, cmd: 'is_elevated', args: {} })));
        const unknown = JSON.parse(await handler.postMessage(JSON.stringify({ id: 7002, cmd: 'no_such_command' })));
        return [ok, unknown.id, unknown.ok, typeof unknown.error];)JS");
    // Compared as JSON values: the page's answer reaches us re-serialised.
    const nlohmann::json expected = nlohmann::json::parse(R"([{"id":7001,"ok":true,"value":true},7002,false,"string"])");
    // With false as the third argument, parse returns a discarded value instead of throwing, so a
    // malformed answer fails this check and does not end the program.
    check("a command crosses the bridge and its reply comes back",
          elevated.ok && nlohmann::json::parse(elevated.text, nullptr, false) == expected, elevated.text);

    // The hook must be in place before the emitter starts, or the first events would go
    // unrecorded. It notes the number first and then passes the message on, so the page's own
    // handling continues.
    const auto hooked = run_in_page(view, R"JS(
        window.__smokeSeen = [];
        const deliver = window.__korvaneEvent;
        window.__korvaneEvent = (message) => { window.__smokeSeen.push(message.payload.n); deliver(message); };
        return true;)JS");
    // Emitted from another thread, as the core's workers do.
    std::thread emitter([&relay] {
        for (int n = 1; n <= 50; ++n) relay.emit("smoke-event", Json{{"n", n}});
    });
    // This blocks the main thread without running its loop, so an emit that waited for the main
    // loop would hang here. The wait below is what runs the loop again.
    emitter.join();
    const bool all = hooked.ok && wait_in_page(view, "return window.__smokeSeen.length >= 50;", 20s);
    // Gives the count when each number sits in its place, otherwise false: 1, 2, 3 would give 3,
    // while 1, 3, 2 gives false because the second entry is not 2.
    const auto order = run_in_page(view, "return window.__smokeSeen.every((n, i) => n === i + 1) && window.__smokeSeen.length;");
    check("events from a core thread reach the page, in order", all && order.ok && order.text == "50", order.text);
}

// Follows a click all the way out: the page's link, the window's handling, then the xdg-open
// script from fresh_sim_root, which writes the address to opened-url under root.
void check_opener(shell::gtk::AppWindow& window, const fs::path& root) {
    // A link that opens a new context goes to the desktop's handler, not into the web view.
    const auto clicked = run_in_page(window.web_view(), R"JS(
        const anchor = document.createElement('a');
        anchor.href = 'https://example.invalid/news?a=1';
        anchor.target = '_blank';
        anchor.textContent = 'news';
        document.body.append(anchor);
        anchor.click();
        anchor.remove();
        return window.__korvaneOpener === true;)JS");
    const fs::path note = root / "opened-url";
    // The shell creates the file before printf fills it, so its existence alone is not enough; the
    // size must be above zero as well.
    spin_until([&] { return fs::exists(note) && fs::file_size(note) > 0; }, 10s);
    std::stringstream opened;
    // If the note never appeared, nothing is copied and the text stays empty, which fails the
    // comparison below.
    opened << std::ifstream(note).rdbuf();
    check("a new-context link is handed to the desktop's default handler",
          clicked.ok && clicked.text == "true" && opened.str() == "https://example.invalid/news?a=1",
          clicked.text + " / opened: " + opened.str());

    // So does a plain link away from the page's origin; the window stays on the page.
    fs::remove(note);
    const auto plain = run_in_page(window.web_view(), R"JS(
        const anchor = document.createElement('a');
        anchor.href = 'https://example.invalid/plain';
        anchor.textContent = 'plain';
        document.body.append(anchor);
        anchor.click();
        anchor.remove();
        return location.href;)JS");
    // The first note was removed before this click, so the wait cannot be satisfied by the earlier
    // link's address.
    spin_until([&] { return fs::exists(note) && fs::file_size(note) > 0; }, 10s);
    std::stringstream opened_plain;
    opened_plain << std::ifstream(note).rdbuf();
    // The address is checked on both sides, location.href in the page and the view's own URI,
    // because the link must reach the desktop and also leave the window where it was.
    check("a plain link off the page's origin is handed to the desktop's default handler",
          plain.ok && plain.text == "\"korvane://app/\"" && opened_plain.str() == "https://example.invalid/plain" &&
              current_uri(window.web_view()) == shell::kWebKitStartPage,
          plain.text + " / opened: " + opened_plain.str());
}

void check_window(shell::gtk::AppWindow& window) {
    GtkWindow* gtk_window = window.window();
    check("the window is titled Korvane and has no decorations",
          std::string(gtk_window_get_title(gtk_window)) == "Korvane" && !gtk_window_get_decorated(gtk_window));
    // The icon still belongs to the window, so it is not released here.
    GdkPixbuf* icon = gtk_window_get_icon(gtk_window);
    check("the window carries the application icon (256 x 256)",
          icon != nullptr && gdk_pixbuf_get_width(icon) == 256 && gdk_pixbuf_get_height(icon) == 256);

    gtk_window_resize(gtk_window, 800, 600);
    int width = 0;
    int height = 0;
    // A resize is only a request that takes effect through the main loop. A condition that never
    // holds makes spin_until a plain pause, so the size read below is the settled one.
    spin_until([] { return false; }, 500ms);
    gtk_window_get_size(gtk_window, &width, &height);
    check("the window cannot be made smaller than 1280 x 720", width >= 1280 && height >= 720,
          std::to_string(width) + "x" + std::to_string(height));
    // Back to the starting size, so that the pictures taken later show the usual layout.
    gtk_window_resize(gtk_window, shell::kInitialWidth, shell::kInitialHeight);

    WebKitWebView* view = window.web_view();
    (void)run_in_page(view, "setTimeout(() => { location.href = 'https://example.invalid/'; }, 0); return true;");
    // The script above only queues the navigation, so its own answer gets back first. This second
    // lets the attempt run before the address is read.
    spin_until([] { return false; }, 1s);
    const auto still = run_in_page(view, "return location.href;");
    check("navigation away from the page's origin is refused",
          current_uri(view) == shell::kWebKitStartPage && still.ok && still.text == "\"korvane://app/\"",
          current_uri(view) + " / " + still.text);

    const auto popup = run_in_page(view, "return window.open('korvane://app/') === null;");
    check("the page cannot open a second window", popup.ok && popup.text == "true", popup.text);
}

// Takes a picture of the visible page, saves it and judges it by its pixels. It serves the start
// page, each screen, the live chart and, through a callback, the selection dialogs.
void check_snapshot(shell::gtk::AppWindow& window, const fs::path& picture, const std::string& what) {
    // The launch overlay lifts once the start-up requests have answered.
    wait_in_page(window.web_view(), "return !document.querySelector('.launch-overlay:not(.launch-overlay-lifted)');", 15s);
    cairo_surface_t* surface = nullptr;
    bool done = false;
    struct Shot {
        cairo_surface_t** surface;
        bool* done;
    } shot{&surface, &done};
    webkit_web_view_get_snapshot(
        window.web_view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* target = static_cast<Shot*>(data);
            *target->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            *target->done = true;
        },
        &shot);
    spin_until([&] { return done; }, 20s);
    // Without a surface there are no pixels to read, so the failure is recorded and the rest is
    // skipped.
    if (surface == nullptr) {
        check("the window paints " + what + " (snapshot)", false, "no snapshot");
        return;
    }
    // Cairo requires a flush before the pixel memory is read directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    // The stride is the length of a row in bytes and may exceed four times the width, so each row
    // is located by bytes and only then read as 32-bit pixels.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::set<uint32_t> colours;
    bool page_background = false;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            // Drops the top byte, which holds alpha or nothing, and leaves red, green and blue:
            // 0xFF050505 becomes 0x050505 and counts as the page background.
            const uint32_t rgb = row[x] & 0xFFFFFFu;
            colours.insert(rgb);
            page_background = page_background || rgb == 0x050505u;
        }
    }
    // Saved before the verdict, so a failed check still leaves its picture to look at.
    cairo_surface_write_to_png(surface, picture.c_str());
    cairo_surface_destroy(surface);
    // The background alone would also pass for an empty page; the number of colours shows that
    // something was drawn on it.
    check("the window paints " + what + " (snapshot with the page background and 32+ colours)",
          page_background && colours.size() >= 32,
          std::to_string(width) + "x" + std::to_string(height) + ", " + std::to_string(colours.size()) +
              " colours, background " + (page_background ? "present" : "absent"));
}

// Every screen renders its contents in the real web view too; each keeps a snapshot.
void check_screen(shell::gtk::AppWindow& window, const std::string& label, const std::string& ready_script,
                  const fs::path& picture) {
    WebKitWebView* view = window.web_view();
    // The label is pasted between single quotes in the script, so it must not contain a quote
    // itself. If no button matches, item is undefined, the click throws, and the error becomes the
    // detail of the check below.
    const auto opened = run_in_page(view, R"JS(
        const item = [...document.querySelectorAll('nav.sidebar button')].find((b) => b.textContent.includes(')JS" +
                                                  label + R"JS('));
        item.click();
        return true;)JS");
    // A failed click skips the wait, so a missing button does not cost the 15 seconds.
    const bool shown = opened.ok && wait_in_page(view, ready_script, 15s);
    check("the " + label + " screen shows its contents", shown, opened.text);
    check_snapshot(window, picture, "the " + label + " screen");
}

// The dashboard's live chart fills while the dashboard is shown: one point a second. Held for
// KORVANE_SMOKE_LIVE_SECONDS (default 3) and kept as a snapshot of its own.
void check_live_chart(shell::gtk::AppWindow& window, const fs::path& picture) {
    int seconds = 3;
    // atoi gives 0 for text that is not a number, so such a value, like zero or a negative one,
    // leaves the default of 3.
    if (const char* given = std::getenv("KORVANE_SMOKE_LIVE_SECONDS"); given != nullptr && std::atoi(given) > 0) {
        seconds = std::atoi(given);
    }
    // Asks for two points fewer than the seconds given, but at least 2: the default 3 gives 2, and
    // 10 gives 8.
    const int wanted = seconds > 3 ? seconds - 2 : 2;
    // Each point of the line is one M or L command in the path, so "M0 5L1 6L2 4" counts as 3.
    // While the chart is missing the text is empty, the count is 0 and the polling goes on.
    const std::string points = R"JS(
        const d = document.querySelector('[data-testid="live-chart"] path[data-series="memory"]')?.getAttribute('d') ?? '';
        return (d.match(/[ML]/g) ?? []).length >= )JS" + std::to_string(wanted) + ";";
    const bool filled = wait_in_page(window.web_view(), points, std::chrono::seconds(seconds + 15));
    check("the dashboard's live chart draws " + std::to_string(wanted) + "+ points while shown", filled,
          "the memory line has fewer points");
    // For window-smoke.png this writes dashboard-live-window-smoke.png in the same folder.
    check_snapshot(window, picture.parent_path() / ("dashboard-live-" + picture.filename().string()),
                   "the dashboard's live chart");
}

}  // namespace

int main(int argc, char** argv) {
    shell::prepare_native_window();  // as the program does before its core starts
    const fs::path root = fresh_sim_root();
    // Unlike gtk_init, gtk_init_check returns false when there is no display, so the run can still
    // print its summary and exit with 1.
    if (root.empty() || !gtk_init_check(&argc, &argv)) {
        check("a display is available for the window", false, "run under xvfb-run");
        return summary();
    }
    // Read after gtk_init_check, which removes GTK's own options from argv. The other pictures go
    // into the same folder, with a prefix before this file name.
    const fs::path picture = argc > 1 ? fs::path(argv[1]) : fs::path("window-smoke.png");
    {
        // Destruction runs in reverse order: the window goes first, then the core, and the relay
        // that both were given goes last. Keep this order when adding objects.
        shell::EventRelay relay;
        app::CoreServices core(relay);
        shell::gtk::AppWindow window(core.dispatcher(), relay, root / "WebView");
        check_page_loads(window);
        check_bridge(window, relay);
        check_opener(window, root);
        check_window(window);
        check_snapshot(window, picture, "the page");
        // The list ends with the dashboard because check_live_chart, which follows the loop, reads
        // the chart without opening a screen itself.
        const struct {
            const char* label;
            const char* ready;
        } screens[] = {
            {"Optimiser", "return document.querySelectorAll('[data-testid=\"tweak-card\"]').length >= 10 && "
                          "document.body.textContent.includes('Get Korvane. In 60 Seconds.');"},
            {"Startup", "return /\\d+ programs · \\d+ disabled|No startup programs found\\./.test(document.body.textContent);"},
            {"Recovery", "return document.body.textContent.includes('No tweaks applied yet.');"},
            {"Settings", "return document.body.textContent.includes('Registry safety');"},
            {"Dashboard", "return document.body.textContent.includes('Game Boost') && "
                          "document.body.textContent.includes('In 60 Seconds.');"},
        };
        for (const auto& screen : screens) {
            std::string name = screen.label;
            // tolower is undefined for negative values, hence the cast to unsigned char. Optimiser
            // becomes optimiser, and its picture optimiser-window-smoke.png.
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            check_screen(window, screen.label, screen.ready, picture.parent_path() / (name + "-" + picture.filename().string()));
            // The dialogs check clicks an "Import selection" button on whatever screen is open, so
            // it has to run before the loop moves on.
            if (name == "optimiser") {
                window_smoke::check_selection_dialogs(window, root, picture, check, [&window](const fs::path& shot, const std::string& what) {
                    check_snapshot(window, shot, what);
                });
            }
        }
        check_live_chart(window, picture);
        window_smoke::check_hostile_messages(window, check);
        window_smoke::check_script_policy(window, check);
        window_smoke::check_foreign_origin(core.dispatcher(), check);
    }
    // The block above has ended, so the window and the core are gone before their folder is
    // deleted. The error_code form does not throw, so a failed clean-up leaves the result as it
    // is.
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return summary();
}
