// No OS code: running the restore-point listing script with a bound on the wait.
#include "services/restore_points/listing_run.h"

#include <thread>

#include "core/powershell/powershell_command.h"
#include "platform/process.h"

namespace korvane::services::restore_points {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);

std::string listing_label() { return "[" + std::string(kListingLabel) + "]"; }

// Only the answer matters once this is called; a failure to end or reap it changes nothing.
void stop_listing(platform::ChildProcess& child) {
    (void)child.terminate();
    (void)child.wait();
}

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
            if (output->overflowed) return fail(powershell::output_exceeded_text(listing_label(), false));
            return powershell::RawOutcome{*exit_code, std::move(output->stdout_bytes),
                                          std::move(output->stderr_bytes)};
        }
        // No listing is 16 MiB long: a script writing that much is ended at once.
        if (child->output_overflowed()) {
            stop_listing(*child);
            return fail(powershell::output_exceeded_text(listing_label(), true));
        }
        if (std::chrono::steady_clock::now() - started >= time_limit) {
            stop_listing(*child);
            return fail(listing_label() + " timed out after " +
                        std::to_string(time_limit.count()) + " seconds");
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

}  // namespace korvane::services::restore_points
