// Linux only (WebKitGTK): the application's one window, "main", showing the embedded page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>

#include "core/bridge/dispatcher.h"
#include "shell/bridge_host.h"
#include "shell/event_relay.h"
#include "shell/gtk/event_pump.h"
#include "shell/gtk/file_dialogs.h"
#include "shell/gtk/glib_ref.h"
#include "shell/gtk/script_bridge.h"
#include "shell/window_controls.h"
#include "shell/window_geometry.h"

namespace korvane::shell::gtk {

// An undecorated, resizable window "Korvane" whose web view shows korvane://app/ and talks to the
// core through `dispatcher`; the core's events reach the page through `events` while the window
// exists. Needs gtk_init; lives on the UI thread. Closing it ends gtk_main; the window itself
// goes away with this object.
class AppWindow final : public WindowControls {
public:
    AppWindow(bridge::Dispatcher& dispatcher, EventRelay& events, const std::filesystem::path& data_folder);
    ~AppWindow() override;
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    GtkWindow* window() const;
    WebKitWebView* web_view() const { return web_view_; }

    // WindowControls, called on the UI thread (where the page's messages arrive).
    void minimize() override;
    void toggle_maximize() override;
    void close() override;
    void start_drag() override;
    void quit() override;
    FileDialogs* file_dialogs() override { return dialogs_.get(); }

private:
    struct PointerPress {
        bool held = false;
        guint button = 0;
        int x_root = 0;
        int y_root = 0;
        guint32 time = 0;
    };

    static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);

    EventRelay& events_;
    GObjectRef<WebKitWebContext> context_;
    GObjectRef<WebKitUserContentManager> content_;
    ToplevelWidget window_;
    WebKitWebView* web_view_ = nullptr;  // a child of window_
    BridgeHost host_;
    std::unique_ptr<ScriptBridge> bridge_;
    std::unique_ptr<EventPump> pump_;
    std::unique_ptr<GtkFileDialogs> dialogs_;
    PointerPress press_;
};

}  // namespace korvane::shell::gtk
