// No OS code: what a command is to the dispatcher.
#pragma once

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "core/bridge/args.h"
#include "core/bridge/event_sink.h"
#include "core/bridge/json.h"
#include "core/bridge/json_reader.h"

namespace korvane::bridge {

// Direct commands run one at a time, in arrival order, within their lane; task commands run on a
// worker of the task pool and may overlap everything else.
enum class CommandKind { Direct, Task };

// The lane of a direct command. Commands that run PowerShell or otherwise block for long share the
// slow lane; the quick ones (in-memory state, registry reads, the log) have a lane of their own,
// so that they never wait behind a script. Tasks ignore it.
enum class Lane { Quick, Slow };

// The services' states, each reached by its type. Whoever builds the dispatcher (CoreServices)
// owns them and keeps them alive until the dispatcher is gone.
class ServiceStates {
public:
    template <class... States>
    explicit ServiceStates(States&... states) : entries_{Entry{typeid(States), &states}...} {}

    // Holds nothing: for contexts whose commands need no service state.
    static const ServiceStates& none() {
        static const ServiceStates empty;
        return empty;
    }

    // Throws std::logic_error when no state of that type was given: the program is wired wrong.
    template <class State>
    State& get() const {
        for (const Entry& entry : entries_) {
            if (entry.type == typeid(State)) return *static_cast<State*>(entry.state);
        }
        throw std::logic_error(std::string("the bridge holds no state of type ") + typeid(State).name());
    }

private:
    struct Entry {
        std::type_index type;
        void* state;
    };
    std::vector<Entry> entries_;
};

// Supplied by the bridge, never sent by the page.
struct Context {
    EventSink& events;
    const ServiceStates& states = ServiceStates::none();

    template <class State>
    State& get() const {
        return states.get<State>();
    }
};

// A command is a plain function that reads its arguments (read_args) and answers the work to
// run, or the refusal, plus one row of the table naming it.
struct PreparedCommand {
    std::function<Reply()> run;
    // The answer to give instead when the thread running the work fails (the reason is the
    // failure's description). Left empty, the answer is "<command> failed: <reason>".
    std::function<Reply(const std::string& reason)> on_worker_failure = {};
};

// A command's function: reads the arguments and answers the work, or the refusal. The type also
// declares one (`bridge::CommandFn prepare_x;`), which is how the table's file names them.
using CommandFn = Result<PreparedCommand, std::string>(const Json& args, Context& context);
using PrepareFn = CommandFn*;

struct CommandSpec {
    std::string_view name;
    CommandKind kind;
    PrepareFn prepare;
    Lane lane = Lane::Quick;
};

// A worker-failure answer with a text of its own: `prefix` followed by the reason.
std::function<Reply(const std::string& reason)> failed_with(std::string prefix);

// The answer when `command`'s work fails: its own, or "<name> failed: <reason>".
Reply worker_failure(const CommandSpec& spec, const PreparedCommand& command, const std::string& reason);

// The one table of every command the page can call. The bridge only declares it: the program
// defines it on top of everything else (app/command_table.cpp), since it names every command.
std::span<const CommandSpec> command_table();

const CommandSpec* find_command(std::span<const CommandSpec> table, std::string_view name);

}  // namespace korvane::bridge
