// Simulated host only: `powershell`, the stand-in for Windows PowerShell beside `korvane`. It takes
// the runner's command line, answers the core's fixed scripts from the simulated machine and
// Linux, and records every other script (the tweak scripts) in the sim root's journal.log, and
// the environment of every run in powershell-env.log.
#include <chrono>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/powershell/powershell_command.h"
#include "platform/sim/sim_root.h"
#include "tools/sim-powershell/handler.h"

extern char** environ;

namespace korvane::sim_powershell {
namespace {

std::vector<Handler> all_handlers() {
    std::vector<Handler> handlers;
    add_explorer_handlers(handlers);
    add_restore_point_handlers(handlers);
    add_startup_folder_handlers(handlers);
    add_hardware_name_handlers(handlers);
    add_maintenance_handlers(handlers);
    return handlers;
}

// "<UTC time>\t<script with line breaks as \n>" per run.
void journal(std::string_view script) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
    std::string flat;
    for (char c : script) {
        if (c == '\\') {
            flat += "\\\\";
        } else if (c == '\n') {
            flat += "\\n";
        } else if (c == '\r') {
            flat += "\\r";
        } else {
            flat += c;
        }
    }
    std::ofstream(platform::sim::sim_root() / "journal.log", std::ios::app) << stamp << '\t' << flat << '\n';
}

// The environment this run started with, one NAME=value per line, in <sim root>/powershell-env.log
// (the latest run's): what a script of the elevated core could see of its caller's environment.
void record_environment() {
    std::ofstream out(platform::sim::sim_root() / "powershell-env.log", std::ios::binary | std::ios::trunc);
    for (char** variable = environ; *variable != nullptr; ++variable) out << *variable << '\n';
}

}  // namespace
}  // namespace korvane::sim_powershell

int main(int argc, char** argv) {
    using namespace korvane::sim_powershell;
    // The script is the argument after -Command; anything else on the line is PowerShell's own.
    std::string_view script;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) == "-Command") script = argv[i + 1];
    }
    // The runner's output-encoding line is PowerShell's business; the answers key on the rest.
    script = korvane::powershell::without_prologue(script);
    record_environment();
    for (const Handler& handler : all_handlers()) {
        if (handler.matches(script)) return handler.run(script, std::cout, std::cerr);
    }
    journal(script);
    return 0;
}
