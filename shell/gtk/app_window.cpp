// Linux only (WebKitGTK): the application's one window, "main", showing the embedded page.
#include "shell/gtk/app_window.h"

#include <string>

#include "shell/gtk/page_scheme.h"
#include "shell/resize_edge.h"
#include "shell/opener_script.h"
#include "shell/page_origin.h"
#include "shell/gtk/window_icon_png.h"

namespace korvane::shell::gtk {
namespace {

constexpr GdkRGBA kPageBackground{0x05 / 255.0, 0x05 / 255.0, 0x05 / 255.0, 1.0};  // #050505

GdkWindowEdge gdk_edge(Edge edge) {
    switch (edge) {
        case Edge::NorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
        case Edge::North: return GDK_WINDOW_EDGE_NORTH;
        case Edge::NorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
        case Edge::West: return GDK_WINDOW_EDGE_WEST;
        case Edge::East: return GDK_WINDOW_EDGE_EAST;
        case Edge::SouthWest: return GDK_WINDOW_EDGE_SOUTH_WEST;
        case Edge::South: return GDK_WINDOW_EDGE_SOUTH;
        case Edge::SouthEast: return GDK_WINDOW_EDGE_SOUTH_EAST;
    }
    return GDK_WINDOW_EDGE_SOUTH_EAST;
}

GObjectRef<WebKitWebContext> make_context(const std::filesystem::path& data_folder) {
    // The page's local storage lives in the user's local application data, as WebView2's does.
    const std::string data = (data_folder / "data").string();
    const std::string cache = (data_folder / "cache").string();
    GObjectRef<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    GObjectRef<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(manager.get()));
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_page_scheme(context.get());
    return context;
}

GObjectRef<WebKitUserContentManager> make_content_manager() {
    GObjectRef<WebKitUserContentManager> content(webkit_user_content_manager_new());
    const std::string opener(kOpenerScript);
    WebKitUserScript* script =
        webkit_user_script_new(opener.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), script);
    webkit_user_script_unref(script);
    return content;
}

// The application's icon, decoded from the PNG compiled into the program; null if it cannot be.
GObjectRef<GdkPixbuf> window_icon() {
    GObjectRef<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) return GObjectRef<GdkPixbuf>(nullptr);
    const bool written = gdk_pixbuf_loader_write(loader.get(), kWindowIconPng, sizeof kWindowIconPng, nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);  // always: a loader must be closed
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    return pixbuf != nullptr ? ref_gobject(pixbuf) : GObjectRef<GdkPixbuf>(nullptr);
}

GObjectRef<WebKitSettings> make_settings() {
    GObjectRef<WebKitSettings> settings(webkit_settings_new());
#ifdef NDEBUG
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
#else
    webkit_settings_set_enable_developer_extras(settings.get(), TRUE);
#endif
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
    // The page is a few panels and lists: painted by the processor it looks the same, and the web
    // process needs no GL context (without a GPU, Mesa's software GL and its threads in both
    // processes cost about 100 MB).
    webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_webgl(settings.get(), FALSE);
    return settings;
}

// The window shows korvane://app only: links elsewhere go to the desktop's handler through the
// opener script, never into this web view, and no page opens a second window.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri == nullptr || !is_on_origin(uri, kWebKitPageOrigin)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The page asks for nothing beyond what the window grants anyway (no camera, location,
// notifications, ...).
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

// The work area of the monitor the window will open on; the design size when none is known.
PixelRect primary_work_area() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
    if (monitor == nullptr && display != nullptr && gdk_display_get_n_monitors(display) > 0) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (monitor == nullptr) return PixelRect{0, 0, kInitialWidth, kInitialHeight};
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return PixelRect{area.x, area.y, area.x + area.width, area.y + area.height};
}

}  // namespace

AppWindow::AppWindow(bridge::Dispatcher& dispatcher, EventRelay& events, const std::filesystem::path& data_folder)
    : events_(events), context_(make_context(data_folder)), content_(make_content_manager()),
      host_(dispatcher, this) {
    GObjectRef<WebKitSettings> settings = make_settings();
    web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                             "user-content-manager", content_.get(), "settings", settings.get(),
                                             nullptr));
    webkit_web_view_set_background_color(web_view_, &kPageBackground);
    g_signal_connect(web_view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(web_view_, "create", G_CALLBACK(on_create), nullptr);
    g_signal_connect(web_view_, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    g_signal_connect(web_view_, "button-press-event", G_CALLBACK(on_button), this);
    g_signal_connect(web_view_, "button-release-event", G_CALLBACK(on_button), this);

    window_ = ToplevelWidget(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    GtkWindow* window = this->window();
    gtk_window_set_title(window, "Korvane");
    if (const auto icon = window_icon()) gtk_window_set_icon(window, icon.get());
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_resizable(window, TRUE);
    // GDK measures in logical pixels already: the design sizes, held to the screen's work area.
    const WindowPlacement placement = fit_to_work_area(primary_work_area(), kLogicalDpi);
    gtk_window_set_default_size(window, placement.start.width(), placement.start.height());
    GdkGeometry hints{};
    hints.min_width = placement.minimum.width;
    hints.min_height = placement.minimum.height;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web_view_));
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);

    dialogs_ = std::make_unique<GtkFileDialogs>(window);
    bridge_ = std::make_unique<ScriptBridge>(content_.get(), web_view_, host_);
    pump_ = std::make_unique<EventPump>(web_view_);
    events_.attach([pump = pump_.get()](std::string message) { pump->push(std::move(message)); });

    const std::string start(kWebKitStartPage);
    webkit_web_view_load_uri(web_view_, start.c_str());
    gtk_widget_show_all(GTK_WIDGET(window));
    gtk_window_present(window);
}

AppWindow::~AppWindow() {
    // No event may reach the pump once it is gone, and no message the bridge once it is gone.
    events_.detach();
    bridge_.reset();
    pump_.reset();
    window_.reset();
}

GtkWindow* AppWindow::window() const { return GTK_WINDOW(window_.get()); }

void AppWindow::minimize() { gtk_window_iconify(window()); }

void AppWindow::toggle_maximize() {
    if (gtk_window_is_maximized(window())) {
        gtk_window_unmaximize(window());
    } else {
        gtk_window_maximize(window());
    }
}

// Closing ends the application: the window disappears at once and the loop ends; the window is
// destroyed with this object, outside the signal that asked for it.
void AppWindow::close() {
    gtk_widget_hide(GTK_WIDGET(window()));
    quit();
}

void AppWindow::start_drag() {
    // The page asks after its own mousedown; if the button is up again by then, there is nothing
    // to drag (the window manager would otherwise keep moving the window with no button held).
    if (!press_.held) return;
    press_.held = false;  // the window manager owns the pointer until the button comes up
    gtk_window_begin_move_drag(window(), gint(press_.button), press_.x_root, press_.y_root, press_.time);
}

void AppWindow::quit() {
    if (gtk_main_level() > 0) gtk_main_quit();
}

gboolean AppWindow::on_button(GtkWidget*, GdkEventButton* event, gpointer self_pointer) {
    auto* self = static_cast<AppWindow*>(self_pointer);
    if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
    if (event->type == GDK_BUTTON_RELEASE) {
        self->press_.held = false;
        return FALSE;
    }
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    GtkWindow* window = self->window();
    if (!gtk_window_is_maximized(window)) {
        const auto edge = resize_edge(event->x, event->y, gtk_widget_get_allocated_width(GTK_WIDGET(self->web_view_)),
                                      gtk_widget_get_allocated_height(GTK_WIDGET(self->web_view_)), kResizeBorder);
        if (edge) {
            gtk_window_begin_resize_drag(window, gdk_edge(*edge), gint(event->button), gint(event->x_root),
                                         gint(event->y_root), event->time);
            return TRUE;  // the press resizes; the page never sees it
        }
    }
    self->press_ = {true, event->button, int(event->x_root), int(event->y_root), event->time};
    return FALSE;
}

gboolean AppWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self_pointer) {
    static_cast<AppWindow*>(self_pointer)->close();
    return TRUE;
}

}  // namespace korvane::shell::gtk
