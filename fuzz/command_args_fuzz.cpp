// The arguments of every bridge command, read as the dispatcher reads them before any work:
// the first line names a command of the table, the rest is its JSON "args" object. Only the
// prepare step runs (and the answer a failed worker would give); the work itself, which reaches
// the registry, PowerShell or the network, never does.
#include <string>
#include <string_view>

#include "core/bridge/command.h"
#include "tests/support/service_states.h"
#include "fuzz/fuzz_check.h"
#include "tweaks/records.h"

namespace {

using korvane::Json;
namespace bridge = korvane::bridge;

class DroppedEvents : public bridge::EventSink {
public:
    void emit(std::string_view, const Json&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static DroppedEvents events;
    static korvane::testing::ServiceStatesForTests services{events};
    static bridge::Context context{events, services.states};

    const auto [name, body] = korvane::fuzz::first_line(korvane::fuzz::as_text(data, size));
    const bridge::CommandSpec* spec = bridge::find_command(bridge::command_table(), name);
    if (spec == nullptr) return 0;
    Json args = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    // The bridge hands a command an object (a missing or null "args" becomes {}).
    if (args.is_discarded() || !args.is_object()) return 0;

    auto prepared = spec->prepare(args, context);
    if (!prepared) {
        // Every refusal of an argument is worded by read_args, but for a whole definition sent in
        // place of a tweak id, which has a refusal of its own.
        const std::string& reason = prepared.error();
        if (reason == korvane::tweaks::definition_refusal("tweakDef")) return 0;
        FUZZ_CHECK(reason.starts_with("invalid args `"));
        FUZZ_CHECK(reason.find("` for command `" + std::string(spec->name) + "`: ") != std::string::npos);
        return 0;
    }
    FUZZ_CHECK(prepared->run != nullptr);
    const korvane::Reply failure = bridge::worker_failure(*spec, *prepared, "fuzzed failure");
    // The answer goes back over the bridge as text.
    if (failure) {
        (void)failure->dump(-1, ' ', false, Json::error_handler_t::strict);
    } else {
        FUZZ_CHECK(failure.error().find("fuzzed failure") != std::string::npos);
    }
    return 0;
}
