// Linux only (GTK): the native window of the simulated host, the module's entry point.
#include <gtk/gtk.h>

#include "platform/local_app_data.h"
#include "shell/gtk/app_window.h"
#include "shell/gtk/window_module.h"

namespace korvane::shell::gtk {
namespace {

// Runs the window's whole life on the calling thread: GTK is initialised, the data folder found
// and the window built, then gtk_main blocks until the loop is ended. Both early returns come
// before a window exists.
WindowRun run_window(bridge::Dispatcher& dispatcher, EventRelay& events) {
    // Unlike gtk_init, this reports a missing display instead of ending the process.
    if (!gtk_init_check(nullptr, nullptr)) {
        return {WindowRun::Outcome::Unavailable, 0, std::string(kNoDisplay)};
    }
    const auto local = platform::local_app_data_from_environment();
    if (!local) return {WindowRun::Outcome::Failed, 0, "the local application data folder is unknown"};
    {
        // The inner scope destroys the window before the result is returned.
        AppWindow window(dispatcher, events, *local / "Korvane" / "WebView");
        gtk_main();
    }
    return {WindowRun::Outcome::Closed, 0, {}};
}

}  // namespace
}  // namespace korvane::shell::gtk

extern "C" __attribute__((visibility("default"))) void korvane_window_gtk_run(korvane::bridge::Dispatcher& dispatcher,
                                                                             korvane::shell::EventRelay& events,
                                                                             korvane::shell::WindowRun& run) {
    run = korvane::shell::gtk::run_window(dispatcher, events);
}
