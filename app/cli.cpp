// No OS code: dispatch of the program's command line.
#include "app/cli.h"

#include <iostream>

#include "app/build_check.h"
#include "app/cli_help.h"
#include "app/cli_tweaks.h"
#include "app/core_services.h"
#include "app/extra_commands.h"
#include "app/invoke.h"
#include "core/config/config.h"
#include "core/text/decimal.h"
#include "platform/message_box.h"
#include "shell/event_relay.h"
#include "shell/window_shell.h"

#ifdef KORVANE_SIMULATED_HOST
#include "shell/serve/serve_mode.h"
#endif

namespace korvane::app {
namespace {

// Turns the argument list into one action and an exit code. run_command_line tests the program's
// help and version words first, then the core command table, then the extra commands; an empty
// list goes to start_application, which builds the relay and the core and lends both to a shell
// until the application exits. The window and the core commands pass windows_build_supported
// before they touch the core, while the program's own help and version answer on an older Windows
// too. Exit code 2 marks arguments that were not understood, 1 a refused system or a failed shell.
void print_usage(std::ostream& out) {
    out << kProductName << " " << version() << ": " << kProductDescription << "\n\n"
        << "Usage:\n"
        << "  korvane                  start the application\n"
#ifdef KORVANE_SIMULATED_HOST
        << "                           (in serve mode when no window can be opened)\n"
        << "  korvane --serve [--port <n>]\n"
        << "                           serve the page to a browser on this machine, on 127.0.0.1:<n>\n"
        << "                           (default: a free port); prints the address to open\n"
#endif
        << "  korvane --version        print the version\n"
        << "  korvane --help           print this help\n"
        << "  korvane invoke <command> [<json args>]\n"
        << "                           run one bridge command and print its reply as JSON\n";
    print_automation_summary(out);
    print_extra_commands_usage(out);
    out << "\n`korvane <command> --help` describes a command, with an example.\n";
}

// Reports and answers the exit code in one go, so that callers can leave with a single return
// statement.
int application_failed(std::ostream& err, const std::string& text) {
    err << "running the application failed: " << text << "\n" << std::flush;
    return 1;
}

enum class Shell { Window, Serve };

// The application proper: the Windows build check before anything else starts, then the load
// samplers, LiveState and the dispatcher (CoreServices), then the shell with the page until the
// application exits. The core's events go through the relay to whichever shell shows the page.
int start_application(Streams streams, Shell shell, int serve_port) {
    if (!windows_build_supported()) {
        platform::show_error_box(kRefusalCaption, kRefusalText);
        return 1;
    }
    // Done ahead of the relay and the core, and left out for serve mode, which opens no native
    // window.
    if (shell == Shell::Window) shell::prepare_native_window();
    // Declared before the core that is built on it: locals are destroyed in reverse order, so the
    // relay outlives the core.
    shell::EventRelay events;
    CoreServices core(events);
    if (shell == Shell::Window) {
        const shell::WindowRun run = shell::run_native_window(core.dispatcher(), events);
        // Closed and Failed leave the function here. Unavailable depends on the build: the
        // simulated host breaks out of the switch and carries on into serve mode with the same
        // core and relay, other builds report it as a failure.
        switch (run.outcome) {
            case shell::WindowRun::Outcome::Closed:
                return run.exit_code;
            case shell::WindowRun::Outcome::Failed:
                return application_failed(streams.err, run.error);
            case shell::WindowRun::Outcome::Unavailable:
#ifdef KORVANE_SIMULATED_HOST
                streams.err << "korvane: no window (" << run.error << "); serving the page to a browser instead\n";
                break;
#else
                return application_failed(streams.err, run.error);
#endif
        }
    }
#ifdef KORVANE_SIMULATED_HOST
    auto served = shell::serve::run_serve_mode(core.dispatcher(), events, serve_port, streams.out);
    if (!served) return application_failed(streams.err, served.error());
    return served.value();
#else
    (void)serve_port;
    // Only Shell::Serve can get here, as each window outcome has returned above.
    return application_failed(streams.err, "serve mode exists on the simulated host only");
#endif
}

#ifdef KORVANE_SIMULATED_HOST
// `--serve [--port <n>]`, n from 0 to 65535 in plain digits.
int start_serve_mode(const std::vector<std::string>& args, Streams streams) {
    // Stays 0 when no port is named, which asks for a free one.
    int port = 0;
    // args still holds --serve at index 0, so the two accepted sizes are 1 and 3; "--serve --port"
    // without a number has size 2 and ends in the usage error.
    if (args.size() == 3 && args[1] == "--port") {
        const auto parsed = text::parse_unsigned_decimal(args[2], 65535);
        // The parser takes a leading "+", which is refused here: "8080" passes, "+8080" does not.
        // The cap of 65535 also keeps the cast to int below free of loss.
        if (!parsed || args[2].starts_with('+')) {
            streams.err << "korvane: --port takes a number from 0 to 65535\n";
            return 2;
        }
        port = static_cast<int>(*parsed);
    } else if (args.size() != 1) {
        streams.err << "usage: korvane --serve [--port <n>]\n";
        return 2;
    }
    return start_application(streams, Shell::Serve, port);
}
#endif

}  // namespace

int run_command_line(const std::vector<std::string>& args, Streams streams) {
    if (args.empty()) return start_application(streams, Shell::Window, 0);
    const std::string& first = args.front();
    if (first == "--help" || first == "-h" || first == "/?") {
        print_usage(streams.out);
        return 0;
    }
    if (first == "--version") {
        streams.out << version_line() << "\n";
        return 0;
    }
    using CommandFn = int (*)(const std::vector<std::string>&, Streams);
    static constexpr std::pair<std::string_view, CommandFn> kCoreCommands[] = {
        {"invoke", run_invoke}, {"list", run_list},  {"status", run_status},
        {"apply", run_apply},   {"undo", run_undo}, {"export", run_export},
    };
    // A matching name returns from inside the loop, so at most one command runs.
    for (const auto& [name, run] : kCoreCommands) {
        if (first != name) continue;
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        // Help needs no core; everything else runs it as the window would: only on a supported Windows.
        if (name != "invoke" && !rest.empty() && is_help_argument(rest.front())) return run(rest, streams);
        // invoke is left out of the help shortcut above, so even "invoke --help" has to pass this
        // check.
        if (!windows_build_supported()) {
            platform::show_error_box(kRefusalCaption, kRefusalText);
            return 1;
        }
        return run(rest, streams);
    }
#ifdef KORVANE_SIMULATED_HOST
    if (first == "--serve") return start_serve_mode(args, streams);
#endif
    // Looked up after the core table, so a core command wins if both have the same name.
    if (const ExtraCommand* extra = find_extra_command(first)) {
        return extra->run(std::vector<std::string>(args.begin() + 1, args.end()), streams);
    }
    streams.err << "korvane: unknown argument \"" << first << "\"\n\n";
    // Standard error here, standard output for --help: a caller that captures the output gets no
    // usage text mixed in after a mistyped argument.
    print_usage(streams.err);
    return 2;
}

}  // namespace korvane::app
