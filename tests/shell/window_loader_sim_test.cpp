// The GTK window's module as the program loads it: the loader's answer for a module that is
// missing, is no library or has no entry point, and the real program without a display: with the
// built module beside it (loaded only when a display is named; it binds to the program's core and
// answers itself) and from a folder without it.
#include "shell/gtk/loader/window_loader.h"

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/event_relay.h"
#include "shell/gtk/window_module.h"
#include "tests/support/registry_sandbox.h"

extern char** environ;

namespace korvane::shell::gtk {
namespace {

namespace fs = std::filesystem;

// The library that holds `printf`: a real shared object without the window's entry point.
fs::path c_library() {
    Dl_info info{};
    // A function no sanitizer runtime intercepts, so the address is in the C library itself.
    if (::dladdr(reinterpret_cast<void*>(&::gnu_get_libc_version), &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

class WindowLoaderTest : public testing::RegistrySandbox {
protected:
    EventRelay relay;
    bridge::Dispatcher dispatcher{bridge::Context{relay}, {}};

    std::string read_text(const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    struct NoWindow {
        std::string said;     // standard error until it said why it has no window
        bool module_mapped;   // whether the window's module was in its memory then
    };

    // `program` with no arguments and no reachable display, until it says why it has no window (or
    // 60 s pass); then it is ended. `display` is its DISPLAY (none when empty); no Wayland
    // compositor can answer it either.
    NoWindow no_window(const fs::path& program, const std::string& display) {
        const fs::path err_file = sim_root() / "stderr.txt";
        std::vector<std::string> argv_text{program.string()};
        std::vector<char*> argv{argv_text[0].data(), nullptr};
        std::vector<std::string> own{"XDG_RUNTIME_DIR=" + sim_root().string()};
        if (!display.empty()) own.push_back("DISPLAY=" + display);
        std::vector<char*> env;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            bool display_variable = false;
            for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "GDK_BACKEND=", "BROADWAY_DISPLAY=", "XDG_RUNTIME_DIR="}) {
                display_variable = display_variable || text.starts_with(name);
            }
            if (!display_variable) env.push_back(*entry);
        }
        for (std::string& entry : own) env.push_back(entry.data());
        env.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return {"spawn failed", false};
        std::string text;
        for (auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < std::chrono::seconds(60);
             std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
            text = read_text(err_file);
            if (text.find("browser instead\n") != std::string::npos) break;
            if (::waitpid(pid, nullptr, WNOHANG) == pid) return {text, false};  // ended early: what it said
        }
        const bool mapped = read_text("/proc/" + std::to_string(pid) + "/maps").find(kWindowModuleFile) != std::string::npos;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return {text, mapped};
    }
};

TEST_F(WindowLoaderTest, AModuleThatCannotRunAnswersUnavailableWithTheReason) {
    const fs::path missing = sim_root() / kWindowModuleFile;
    const fs::path not_a_library = sim_root() / "not-a-library.so";
    std::ofstream(not_a_library) << "#!/bin/sh\n";
    const fs::path c_lib = c_library();
    ASSERT_FALSE(c_lib.empty());
    const std::string prefix = "the window's module could not be loaded: ";
    const struct {
        fs::path module;
        std::string reason;
    } cases[] = {
        {missing, missing.string() + ": cannot open shared object file: No such file or directory"},
        {not_a_library, not_a_library.string() + ": "},  // the loader's own words on the format follow
        {c_lib, c_lib.string() + ": undefined symbol: korvane_window_gtk_run"},
        // A bare name would be looked for along the library path: never loaded.
        {kWindowModuleFile, std::string(kWindowModuleFile) + " is not a full path"},
        {fs::path{}, "the program's own folder is unknown (/proc/self/exe cannot be read)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module.string());
        const WindowRun run = run_window_module(c.module, dispatcher, relay);
        EXPECT_EQ(run.outcome, WindowRun::Outcome::Unavailable);
        EXPECT_TRUE(run.error.starts_with(prefix + c.reason)) << run.error;
    }
}

TEST_F(WindowLoaderTest, TheProgramLoadsTheBuiltModuleOnlyWithADisplayAndFallsBackWithoutIt) {
    const std::string no_display =
        "korvane: no window (no display is available for the window); serving the page to a browser instead\n";
    // An X display that does not answer: the module beside the program loads, binds to the
    // program's core and answers itself that there is no display.
    const std::string unanswered = ":64999";
    NoWindow beside = no_window(KORVANE_EXE, unanswered);
    EXPECT_NE(beside.said.find(no_display), std::string::npos) << beside.said;
    EXPECT_TRUE(beside.module_mapped);

    // No display named at all: the same answer without loading the module.
    beside = no_window(KORVANE_EXE, "");
    EXPECT_NE(beside.said.find(no_display), std::string::npos) << beside.said;
    EXPECT_FALSE(beside.module_mapped);

    // A copy of the program alone in a folder: serve mode, and the message says which file is missing.
    const fs::path alone = sim_root() / "alone";
    fs::create_directories(alone);
    fs::copy_file(KORVANE_EXE, alone / "korvane");
    const std::string expected = "korvane: no window (the window's module could not be loaded: " +
                                 (alone / kWindowModuleFile).string() +
                                 ": cannot open shared object file: No such file or directory); serving the page to a "
                                 "browser instead\n";
    const NoWindow lone = no_window(alone / "korvane", unanswered);
    EXPECT_NE(lone.said.find(expected), std::string::npos) << lone.said;
}

}  // namespace
}  // namespace korvane::shell::gtk
