// Linux only: finds and loads the GTK window's module; run_native_window of the simulated host.
#include "shell/gtk/loader/window_loader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "shell/gtk/window_module.h"

namespace korvane::shell::gtk {
namespace {

WindowRun module_unavailable(const std::string& reason) {
    return {WindowRun::Outcome::Unavailable, 0, "the window's module could not be loaded: " + reason};
}

// The dynamic loader's text names the file and the reason.
std::string dl_error_text() {
    const char* text = ::dlerror();
    return text ? text : "the dynamic loader gave no reason";
}

}  // namespace

bool display_may_exist() {
    // GTK opens the display these name (or the backend GDK_BACKEND names); without any of them
    // only a Wayland compositor on its default socket could still answer.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "GDK_BACKEND", "BROADWAY_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    return runtime != nullptr && *runtime != '\0' && std::filesystem::exists(std::filesystem::path(runtime) / "wayland-0", error);
}

std::filesystem::path window_module_path() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return self.parent_path() / kWindowModuleFile;
}

WindowRun run_window_module(const std::filesystem::path& module, bridge::Dispatcher& dispatcher, EventRelay& events) {
    if (module.empty()) return module_unavailable("the program's own folder is unknown (/proc/self/exe cannot be read)");
    // Only a full path: a bare name would have the loader search the library path for it.
    if (!module.is_absolute()) return module_unavailable(module.string() + " is not a full path");
    // RTLD_NOW: a symbol the module needs and the program lacks is an error here, not a crash
    // once the window is up.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return module_unavailable(dl_error_text());
    void* entry = ::dlsym(handle, kWindowModuleEntry);
    if (entry == nullptr) {
        const std::string reason = dl_error_text();
        ::dlclose(handle);
        return module_unavailable(reason);
    }
    WindowRun run;
    reinterpret_cast<decltype(&korvane_window_gtk_run)>(entry)(dispatcher, events, run);
    return run;
}

}  // namespace korvane::shell::gtk

namespace korvane::shell {

void prepare_native_window() {
    // The web view paints without the GPU (app_window.cpp), so WebKit's renderer for GPU buffers
    // is never used; left on, it still sets up GL in this process at start (without a GPU, Mesa's
    // software GL and its threads). A value the user set is kept.
    (void)::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

WindowRun run_native_window(bridge::Dispatcher& dispatcher, EventRelay& events) {
    // Without a display the window cannot open: the module (and the WebKitGTK libraries it binds)
    // is not worth loading.
    if (!gtk::display_may_exist()) return {WindowRun::Outcome::Unavailable, 0, std::string(gtk::kNoDisplay)};
    return gtk::run_window_module(gtk::window_module_path(), dispatcher, events);
}

}  // namespace korvane::shell
