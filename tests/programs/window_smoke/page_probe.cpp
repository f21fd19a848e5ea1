// Linux only (WebKitGTK): runs scripts in the window's page and waits for their answers.
#include "tests/programs/window_smoke/page_probe.h"

#include <memory>

#include "shell/gtk/glib_ref.h"

namespace korvane::window_smoke {

using shell::gtk::GLibString;
using shell::gtk::GObjectRef;

// Tests the condition before the first loop step, so one that already holds returns at once. The
// condition runs on the calling thread, between loop steps.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A ticker wakes the loop so that the deadline is noticed even when nothing else happens.
    const guint ticker = g_timeout_add(50, [](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr);
    bool held = done();
    while (!held && std::chrono::steady_clock::now() < deadline) {
        // Blocks until some source is ready; the 50 ms ticker bounds that sleep.
        g_main_context_iteration(nullptr, TRUE);
        held = done();
    }
    g_source_remove(ticker);
    return held;
}

ScriptAnswer run_in_page(WebKitWebView* web_view, const std::string& body, std::chrono::milliseconds limit) {
    struct Call {
        bool finished = false;
        ScriptAnswer answer;
    };
    // Shared by this function and the callback. If the time runs out first, the heap copy in keep
    // holds the record alive, so a late answer still writes to valid memory.
    auto call = std::make_shared<Call>();
    auto* keep = new std::shared_ptr<Call>(call);
    webkit_web_view_call_async_javascript_function(
        web_view, body.c_str(), gssize(body.size()), nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes over the heap copy and frees it on each return path below.
            std::unique_ptr<std::shared_ptr<Call>> owner(static_cast<std::shared_ptr<Call>*>(data));
            Call& call = **owner;
            GError* error = nullptr;
            GObjectRef<JSCValue> value(
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error));
            call.finished = true;
            // No value means that the script threw, its promise was rejected or the call failed.
            if (!value) {
                call.answer = {false, error != nullptr ? error->message : "no value"};
                if (error != nullptr) g_error_free(error);
                return;
            }
            // undefined has no JSON form, so it is answered by name before the conversion.
            if (jsc_value_is_undefined(value.get())) {
                call.answer = {true, "undefined"};
                return;
            }
            GLibString json(jsc_value_to_json(value.get(), 0));
            call.answer = {true, json ? json.get() : "null"};
        },
        keep);
    if (!spin_until([&] { return call->finished; }, limit)) return {false, "the page did not answer in time"};
    return call->answer;
}

// The body runs at least once, and again about every 100 ms until it answers exactly true; an
// error or any other value counts as not yet. A body that acts, such as a click, should return
// true only in the round in which it acted. The limit is tested between rounds, so a slow last
// answer can overrun it.
bool wait_in_page(WebKitWebView* web_view, const std::string& body, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const ScriptAnswer answer = run_in_page(web_view, body);
        if (answer.ok && answer.text == "true") return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        spin_until([] { return false; }, std::chrono::milliseconds(100));
    }
}

}  // namespace korvane::window_smoke
