// No OS code: running the restore-point listing script with a bound on the wait.
#include "services/restore_points/listing_run.h"

#include <thread>

#include "core/powershell/powershell_command.h"
#include "platform/process.h"

namespace korvane::restore_points {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);

}  // namespace

Result<powershell::RawOutcome, std::string> run_listing_script(std::string_view script,
                                                               std::chrono::seconds time_limit) {
    auto child = platform::ChildProcess::start(powershell::kProgram, powershell::arguments_with_policy(script));
    if (!child) return fail(child.error().message);
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        const auto exited = child->try_wait();
        if (!exited) return fail(exited.error().message);
        if (const std::optional<std::int32_t> exit_code = *exited) {
            auto output = child->take_output();
            if (!output) return fail(output.error().message);
            return powershell::RawOutcome{*exit_code, std::move(output->stdout_bytes),
                                          std::move(output->stderr_bytes)};
        }
        if (std::chrono::steady_clock::now() - started >= time_limit) {
            // Only the answer matters now; a failure to end or reap it changes nothing.
            (void)child->terminate();
            (void)child->wait();
            return fail("[" + std::string(kListingLabel) + "] timed out after " +
                        std::to_string(time_limit.count()) + " seconds");
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

}  // namespace korvane::restore_points
