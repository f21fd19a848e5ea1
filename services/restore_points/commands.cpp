// No OS code: the restore-point commands of the bridge.
#include "core/bridge/command.h"

#include "core/powershell/runner.h"
#include "services/restore_points/listing.h"
#include "services/restore_points/listing_run.h"
#include "services/restore_points/scripts.h"

namespace korvane::services::restore_points {
namespace {

constexpr std::uint64_t kScriptTimeoutSecs = 180;

}  // namespace

// No arguments; resolves with the creation script's output (normally empty).
Result<bridge::PreparedCommand, std::string> prepare_create_restore_point(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{[]() -> Reply {
        auto output = powershell::run_script(kCreateScript, "restore_point", kScriptTimeoutSecs);
        if (!output) return fail(std::move(output).error());
        return Json(std::move(output).value());
    }};
}

// No arguments; resolves with the machine's restore points, never with an empty list.
Result<bridge::PreparedCommand, std::string> prepare_get_restore_points(const Json&, bridge::Context&) {
    return bridge::PreparedCommand{[]() -> Reply {
        auto outcome = run_listing_script(kListScript, kListingTimeLimit);
        if (!outcome) return fail(std::move(outcome).error());
        // The exit code says nothing the two streams do not.
        return read_restore_point_listing(outcome->stdout_bytes, outcome->stderr_bytes);
    }};
}

// "sequenceNumber": u32; resolves with null (when Windows does not restart first).
Result<bridge::PreparedCommand, std::string> prepare_run_system_restore(const Json& args, bridge::Context&) {
    auto read = bridge::read_args(args, "run_system_restore", bridge::field("sequenceNumber", bridge::read_u32));
    if (!read) return fail(std::move(read).error());
    const auto [sequence_number] = read.value();
    return bridge::PreparedCommand{[script = restore_script(sequence_number)]() -> Reply {
        auto done = powershell::run_script(script, "system_restore", kScriptTimeoutSecs);
        if (!done) return fail(std::move(done).error());
        return Json(nullptr);
    }};
}

}  // namespace korvane::services::restore_points
