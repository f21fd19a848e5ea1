// Linux only (WebKitGTK): the page's "korvane" script message handler, answered through the bridge.
#include "shell/gtk/script_bridge.h"

#include <memory>
#include <string>

#include "shell/gtk/glib_ref.h"
#include "shell/page_origin.h"

namespace korvane::shell::gtk {
namespace {

using ReplyRef = GlibRef<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

// What settles one page promise on the UI thread: the reply object and the script context that
// makes its value.
struct PendingReply {
    ReplyRef reply;
    GObjectRef<JSCContext> context;
    std::string text;
};

gboolean settle(gpointer data) {
    std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
    // JSON text never holds a raw NUL, so the C string is the whole reply.
    GObjectRef<JSCValue> value(jsc_value_new_string(pending->context.get(), pending->text.c_str()));
    webkit_script_message_reply_return_value(pending->reply.get(), value.get());
    return G_SOURCE_REMOVE;
}

using BytesRef = GlibRef<GBytes, g_bytes_unref>;

std::string message_text(JSCValue* value) {
    if (jsc_value_is_string(value)) {
        // The whole string, raw NULs included: read as a C string, the text after a NUL would be
        // dropped and a valid prefix taken for the whole message.
        BytesRef bytes(jsc_value_to_string_as_bytes(value));
        if (!bytes) return std::string();
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
        return data != nullptr ? std::string(data, size) : std::string();
    }
    // The page's transport sends JSON text; an object is read the same way.
    GLibString json(jsc_value_to_json(value, 0));
    return json ? std::string(json.get()) : std::string();
}

}  // namespace

ScriptBridge::ScriptBridge(WebKitUserContentManager* manager, WebKitWebView* web_view, BridgeHost& host)
    : manager_(manager), web_view_(web_view), host_(host) {
    const std::string name(kMessageHandlerName);
    handler_id_ = g_signal_connect(manager_, ("script-message-with-reply-received::" + name).c_str(),
                                   G_CALLBACK(on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager_, name.c_str(), nullptr);
}

ScriptBridge::~ScriptBridge() {
    const std::string name(kMessageHandlerName);
    webkit_user_content_manager_unregister_script_message_handler(manager_, name.c_str());
    g_signal_handler_disconnect(manager_, handler_id_);
}

gboolean ScriptBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer self_pointer) {
    auto* self = static_cast<ScriptBridge*>(self_pointer);
    // The handler is visible to whatever the web view shows; only our own page may use it.
    const char* page = webkit_web_view_get_uri(self->web_view_);
    if (page == nullptr || !is_on_origin(page, kWebKitPageOrigin)) {
        const std::string refusal(kForeignPageRefused);
        webkit_script_message_reply_return_error_message(reply, refusal.c_str());
        return TRUE;
    }
    // Each holder of the reply function may be a core thread; the promise is settled on the UI
    // thread, in an idle callback that owns its own references.
    auto shared_reply = std::make_shared<ReplyRef>(webkit_script_message_reply_ref(reply));
    auto shared_context = std::make_shared<GObjectRef<JSCContext>>(ref_gobject(jsc_value_get_context(value)));
    self->host_.handle_message(message_text(value), [shared_reply, shared_context](std::string reply_text) {
        auto* pending = new PendingReply{std::move(*shared_reply), std::move(*shared_context), std::move(reply_text)};
        g_idle_add(settle, pending);
    });
    return TRUE;
}

}  // namespace korvane::shell::gtk
