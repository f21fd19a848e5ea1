// Linux only (WebKitGTK): the message handler's origin check on a bare web view.
#include "tests/programs/window_smoke/foreign_origin.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/bridge_host.h"
#include "shell/gtk/glib_ref.h"
#include "shell/gtk/script_bridge.h"
#include "shell/page_origin.h"
#include "tests/programs/window_smoke/page_probe.h"

namespace korvane::window_smoke {
namespace {

using namespace std::chrono_literals;
using shell::gtk::GObjectRef;
using shell::gtk::ToplevelWidget;

// The page posts one open_url command as soon as it runs and keeps what came back: the reply, or
// the reason its promise was rejected.
std::string probe_page(const std::string& url) {
    return R"(<!doctype html><title>probe</title><script>
window.__answer = window.webkit.messageHandlers.korvane
  .postMessage(JSON.stringify({ id: 1, cmd: 'open_url', args: { url: ')" +
           url + R"(' } }))
  .then((reply) => ({ replied: JSON.parse(reply) }),
        (error) => ({ refused: String(error && error.message !== undefined ? error.message : error) }));
</script>)";
}

bool load_html_and_wait(WebKitWebView* view, const std::string& html, const std::string& base_uri) {
    bool finished = false;
    const gulong handler =
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                             if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                         }),
                         &finished);
    webkit_web_view_load_html(view, html.c_str(), base_uri.c_str());
    const bool loaded = spin_until([&] { return finished; }, 20s);
    g_signal_handler_disconnect(view, handler);
    return loaded;
}

std::string current_uri(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri != nullptr ? uri : "";
}

}  // namespace

void check_foreign_origin(bridge::Dispatcher& dispatcher, const OriginCheck& check) {
    // What the host was asked to open: the command running is the only way in here.
    auto opened = std::make_shared<std::vector<std::string>>();
    shell::DesktopActions desktop{
        [opened](std::string_view url) -> platform::OsResult<void> {
            opened->emplace_back(url);
            return {};
        },
        []() -> platform::OsResult<void> { return {}; },
    };
    shell::BridgeHost host(dispatcher, nullptr, std::move(desktop), "https://vendor.example/");

    // No page scheme, no opener script, no navigation policy: a web view that shows whatever it is
    // given, with nothing kept on disk.
    GObjectRef<WebKitWebContext> context(webkit_web_context_new_ephemeral());
    GObjectRef<WebKitUserContentManager> content(webkit_user_content_manager_new());
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                              "user-content-manager", content.get(), nullptr));
    ToplevelWidget holder(gtk_offscreen_window_new());
    gtk_container_add(GTK_CONTAINER(holder.get()), GTK_WIDGET(view));
    gtk_widget_show_all(holder.get());
    auto bridge = std::make_unique<shell::gtk::ScriptBridge>(content.get(), view, host);

    const auto answer_on = [&](const std::string& base_uri, const std::string& url) {
        const bool loaded = load_html_and_wait(view, probe_page(url), base_uri);
        const auto answer = run_in_page(view, "return await window.__answer;");
        const auto got = loaded && answer.ok ? nlohmann::json::parse(answer.text, nullptr, false) : nlohmann::json();
        return std::make_pair(got, "loaded=" + std::to_string(loaded) + " uri=" + current_uri(view) + " answer=" +
                                       answer.text);
    };

    const auto [foreign, foreign_detail] = answer_on("http://foreign.example/", "https://example.com/foreign");
    const nlohmann::json refused = {{"refused", std::string(shell::gtk::kForeignPageRefused)}};
    check("a page on another origin is refused by the message handler and its command never runs",
          foreign == refused && opened->empty(), foreign_detail + " opened=" + std::to_string(opened->size()));

    // The same page and view on the Korvane page's origin: the refusal above came from the origin.
    const std::string page_origin(shell::kWebKitStartPage);
    const auto [own, own_detail] = answer_on(page_origin, "https://example.com/own");
    const nlohmann::json replied = {{"replied", {{"id", 1}, {"ok", true}, {"value", nullptr}}}};
    const std::vector<std::string> only_own{"https://example.com/own"};
    check("the same page on the Korvane origin in that web view gets its command answered",
          own == replied && *opened == only_own, own_detail + " opened=" + std::to_string(opened->size()));

    bridge.reset();
    holder.reset();
}

}  // namespace korvane::window_smoke
