// Linux only (WebKitGTK): runs scripts in the window's page and waits for their answers.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace korvane::window_smoke {

// The value a script returned, as JSON text, or the error it raised.
struct ScriptAnswer {
    bool ok = false;
    std::string text;  // JSON of the value, or the error message
};

// Spins the default main context until `done` holds or `limit` runs out; whether it held.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Runs `body` as the body of an async function in the page's own world (so `await` works and
// the page's globals are visible) and waits for the promise it returns.
ScriptAnswer run_in_page(WebKitWebView* web_view, const std::string& body,
                         std::chrono::milliseconds limit = std::chrono::seconds(20));

// Waits until `body` answers the JSON `true`.
bool wait_in_page(WebKitWebView* web_view, const std::string& body, std::chrono::milliseconds limit);

}  // namespace korvane::window_smoke
