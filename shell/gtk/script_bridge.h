// Linux only (WebKitGTK): the page's "korvane" script message handler, answered through the bridge.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/bridge_host.h"

namespace korvane::shell::gtk {

inline constexpr std::string_view kMessageHandlerName = "korvane";
inline constexpr std::string_view kForeignPageRefused = "Messages are accepted only from the Korvane page.";

// window.webkit.messageHandlers.korvane.postMessage(text) resolves with the reply text. Messages
// are taken only while the web view shows a page of korvane://app; any other page's promise
// rejects. Replies may come from any core thread: they are handed to the UI thread before the
// page's promise is settled.
class ScriptBridge {
public:
    ScriptBridge(WebKitUserContentManager* manager, WebKitWebView* web_view, BridgeHost& host);
    ~ScriptBridge();
    ScriptBridge(const ScriptBridge&) = delete;
    ScriptBridge& operator=(const ScriptBridge&) = delete;

private:
    static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer self);

    WebKitUserContentManager* manager_;
    WebKitWebView* web_view_;
    BridgeHost& host_;
    gulong handler_id_ = 0;
};

}  // namespace korvane::shell::gtk
