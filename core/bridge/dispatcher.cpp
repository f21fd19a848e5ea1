// No OS code: command dispatch.
#include "core/bridge/dispatcher.h"

#include <exception>

namespace korvane::bridge {
namespace {

// Reads the arguments, runs the work and answers; a failure escaping the work becomes the
// command's worker-failure answer, with the exception's message as the reason.
void run_command(const CommandSpec& spec, const Json& args, Context& context, const Dispatcher::ReplyFn& reply) {
    auto prepared = spec.prepare(args, context);
    if (!prepared) {
        reply(fail(std::move(prepared).error()));
        return;
    }
    std::string reason;
    try {
        reply(prepared->run());
        return;
    } catch (const std::exception& failure) {
        reason = failure.what();
    } catch (...) {
        reason = "the worker ended with an unknown failure";
    }
    reply(worker_failure(spec, *prepared, reason));
}

}  // namespace

Dispatcher::Dispatcher(Context context, std::span<const CommandSpec> table) : context_(context), table_(table) {}

void Dispatcher::dispatch(const std::string& command, Json args, ReplyFn reply) {
    const CommandSpec* spec = find_command(table_, command);
    if (spec == nullptr) {
        reply(fail("command " + command + " not found"));
        return;
    }
    auto job = [this, spec, args = std::move(args), reply = std::move(reply)] {
        run_command(*spec, args, context_, reply);
    };
    if (spec->kind == CommandKind::Direct) {
        (spec->lane == Lane::Slow ? slow_lane_ : quick_lane_).post(std::move(job));
    } else {
        workers_.post(std::move(job));
    }
}

}  // namespace korvane::bridge
