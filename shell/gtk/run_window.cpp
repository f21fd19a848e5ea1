// Linux only (GTK): the native window of the simulated host.
#include <gtk/gtk.h>

#include "platform/local_app_data.h"
#include "shell/gtk/app_window.h"
#include "shell/window_shell.h"

namespace korvane::shell {

WindowRun run_native_window(bridge::Dispatcher& dispatcher, EventRelay& events) {
    if (!gtk_init_check(nullptr, nullptr)) {
        return {WindowRun::Outcome::Unavailable, 0, "no display is available for the window"};
    }
    const auto local = platform::local_app_data_from_environment();
    if (!local) return {WindowRun::Outcome::Failed, 0, "the local application data folder is unknown"};
    {
        gtk::AppWindow window(dispatcher, events, *local / "Korvane" / "WebView");
        gtk_main();
    }
    return {WindowRun::Outcome::Closed, 0, {}};
}

}  // namespace korvane::shell
