// No OS code: what a command is to the dispatcher.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/bridge/event_sink.h"
#include "core/bridge/json.h"
#include "core/bridge/json_reader.h"

namespace korvane::app {
struct LiveState;
}

namespace korvane::bridge {

// Direct commands run one at a time, in arrival order, within their lane; task commands run on a
// worker of the task pool and may overlap everything else.
enum class CommandKind { Direct, Task };

// The lane of a direct command. Commands that run PowerShell or otherwise block for long share the
// slow lane; the quick ones (in-memory state, registry reads, the log) have a lane of their own,
// so that they never wait behind a script. Tasks ignore it.
enum class Lane { Quick, Slow };

// Supplied by the bridge, never sent by the page.
struct Context {
    EventSink& events;
    app::LiveState& state;
};

// A command whose arguments have been read: the work, and the answer to give instead when the
// thread running the work fails (the reason is the failure's description).
struct PreparedCommand {
    std::function<Reply()> run;
    std::function<Reply(const std::string& reason)> on_worker_failure;
};

using PrepareFn = Result<PreparedCommand, std::string> (*)(const Json& args, Context& context);

struct CommandSpec {
    std::string_view name;
    CommandKind kind;
    PrepareFn prepare;
    Lane lane = Lane::Quick;
};

// Reads argument `key` with `read`; a missing key or a refusal becomes
// "invalid args `key` for command `command`: <reason>".
template <class Reader>
auto read_arg(const Json& args, std::string_view key, std::string_view command, Reader read)
    -> Result<std::decay_t<decltype(read(args).value())>, std::string> {
    const auto refuse = [&](const std::string& reason) {
        return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + reason;
    };
    const Json* member = find_member(args, key);
    if (member == nullptr) return fail(refuse(missing_field(key)));
    auto value = read(*member);
    if (!value) return fail(refuse(value.error()));
    return std::move(value).value();
}

// The one table of every command the page can call. The bridge only declares it: the program
// defines it on top of everything else (app/command_table.cpp), since it names every command.
std::span<const CommandSpec> command_table();

const CommandSpec* find_command(std::span<const CommandSpec> table, std::string_view name);

}  // namespace korvane::bridge
