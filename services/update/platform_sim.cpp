// Simulated host only: the update package is a program of the simulated host.
#include "services/update/updater.h"

#include "platform/process.h"
#include "platform/sim/sim_root.h"

namespace korvane::services::update {

std::string_view platform_key() { return "linux-x86_64"; }
std::string_view installer_file_name() { return "korvane-update"; }
std::vector<std::string> quiet_install_arguments() { return {"--quiet", "--relaunch"}; }

Result<std::string, std::string> installed_program_version() {
    const std::string program = (platform::sim::sim_root() / "Program Files" / "Korvane" / "korvane").string();
    const std::string arguments[] = {"--version"};
    auto child = platform::ChildProcess::start(program, arguments);
    if (!child) return fail(program + ": " + child.error().message);
    auto code = child->wait();
    if (!code) return fail(program + ": " + code.error().message);
    auto output = child->take_output();
    if (!output) return fail(program + ": " + output.error().message);
    // "Korvane <version>", then perhaps a space and what kind of build it is.
    const std::string_view text = output->stdout_bytes;
    constexpr std::string_view kLead = "Korvane ";
    if (*code != 0 || !text.starts_with(kLead)) return fail(program + " --version did not name a version");
    const std::string_view rest = text.substr(kLead.size());
    return std::string(rest.substr(0, rest.find_first_of(" \n")));
}

}  // namespace korvane::services::update
