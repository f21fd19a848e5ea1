// Runs one command of the bridge's table the way the dispatcher does (read the arguments, then
// run), on the calling thread, for tests of the commands themselves.
#pragma once

#include <string>
#include <string_view>

#include "core/bridge/command.h"
#include "tests/support/service_states.h"
#include "tests/support/recording_event_sink.h"

namespace korvane::testing {

class CommandCaller {
public:
    // The reply; an argument refusal comes back as the rejection, as the page would see it.
    Reply call(std::string_view command, const Json& args = Json::object()) {
        const bridge::CommandSpec* spec = bridge::find_command(bridge::command_table(), command);
        if (spec == nullptr) return fail("command " + std::string(command) + " not found");
        auto prepared = spec->prepare(args, context_);
        if (!prepared) return fail(std::move(prepared).error());
        return prepared->run();
    }

private:
    RecordingEventSink events_;
    ServiceStatesForTests services_{events_};
    bridge::Context context_{events_, services_.states};
};

}  // namespace korvane::testing
