// bench/run's floor for the window's launch: the least a WebKitGTK program does, a window with a
// web view loading a one-line page, from <started-ns> (the CLOCK_REALTIME stamp bench/run takes
// just before starting it) to that page's load finishing. Links nothing but WebKitGTK.
//   korvane_webkit_floor <started-ns>        prints "launch_window_floor <ms> ms"
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 || !gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "usage (under a display): korvane_webkit_floor <started-ns>\n");
        return 2;
    }
    static double started_ms = std::stod(argv[1]) / 1e6;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                         if (event != WEBKIT_LOAD_FINISHED) return;
                         timespec now{};
                         clock_gettime(CLOCK_REALTIME, &now);
                         const double ms = double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
                         std::printf("launch_window_floor %.3f ms\n", ms - started_ms);
                         gtk_main_quit();
                     }),
                     nullptr);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><title>floor</title><p>ready</p>", "about:blank");
    g_timeout_add_seconds(60, [](gpointer) -> gboolean {
        std::fprintf(stderr, "the floor page did not load\n");
        std::exit(1);
    }, nullptr);
    gtk_main();
    return 0;
}
