// No OS code: dispatch of the program's command line.
#include "core/app/cli.h"

#include <iostream>

#include "core/app/build_check.h"
#include "core/app/config.h"
#include "core/app/core_services.h"
#include "core/app/invoke.h"
#include "platform/message_box.h"

#ifdef KORVANE_SIMULATED_HOST
#include "core/app/reg_tool.h"
#endif

namespace korvane::app {
namespace {

void print_usage(std::ostream& out) {
    out << kProductName << " " << version() << ": " << kProductDescription << "\n\n"
        << "Usage:\n"
        << "  korvane                  start the application\n"
        << "  korvane --version        print the version\n"
        << "  korvane --help           print this help\n"
        << "  korvane invoke <command> [<json args>]\n"
        << "                           run one bridge command and print its reply as JSON\n"
#ifdef KORVANE_SIMULATED_HOST
        << "  korvane reg query <key> [/v <name> | /ve]\n"
        << "  korvane reg add <key> [/v <name> | /ve] [/t <REG_TYPE>] [/s <separator>] [/d <data>] [/f]\n"
        << "  korvane reg delete <key> [/v <name> | /ve | /va] [/f]\n"
        << "                           inspect and prepare the simulated machine's registry\n"
#endif
        ;
}

class NoPageEvents : public bridge::EventSink {
public:
    void emit(std::string_view, const Json&) override {}
};

// The application proper. The Windows build check comes before anything else is started.
int start_application(Streams streams) {
    if (!windows_build_supported()) {
        platform::show_error_box(kRefusalCaption, kRefusalText);
        return 1;
    }
    // Start-up up to the window: the shared state and the dispatcher. Until the window exists
    // there is no page to send events to or take commands from.
    NoPageEvents no_page;
    CoreServices core(no_page);
    streams.out << kProductName << " " << version()
                << ": the application window is not part of this build yet; "
                   "the command line is what runs (see korvane --help).\n";
    return 0;
}

}  // namespace

int run_command_line(const std::vector<std::string>& args, Streams streams) {
    if (args.empty()) return start_application(streams);
    const std::string& first = args.front();
    if (first == "--help" || first == "-h" || first == "/?") {
        print_usage(streams.out);
        return 0;
    }
    if (first == "--version") {
        streams.out << kProductName << " " << version() << "\n";
        return 0;
    }
    if (first == "invoke") {
        // The command line runs the core as the window would: only on a supported Windows.
        if (!windows_build_supported()) {
            platform::show_error_box(kRefusalCaption, kRefusalText);
            return 1;
        }
        return run_invoke(std::vector<std::string>(args.begin() + 1, args.end()), streams);
    }
#ifdef KORVANE_SIMULATED_HOST
    if (first == "reg") {
        return run_reg_tool(std::vector<std::string>(args.begin() + 1, args.end()), streams.in,
                            streams.out, streams.err);
    }
#endif
    streams.err << "korvane: unknown argument \"" << first << "\"\n\n";
    print_usage(streams.err);
    return 2;
}

}  // namespace korvane::app
