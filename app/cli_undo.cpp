// No OS code: `korvane undo`, the Recovery screen's batch undo from the command line: a client
// of the core's undo batch, which leaves out what is not applied or cannot be undone and writes
// the activity log as it does for the page.
#include <algorithm>

#include "app/cli_common.h"
#include "app/cli_help.h"
#include "app/cli_session.h"
#include "app/cli_tweaks.h"
#include "core/bridge/json_reader.h"

namespace korvane::app {
namespace {

constexpr std::string_view kUndoCommand = "undo";

struct UndoArguments {
    std::vector<std::string> ids;
    bool all = false;
    bool yes = false;
    bool json = false;
};

// Options and ids may be mixed in any order. A repeated id is dropped and the first place kept, so
// "a b a" gives a, b. Anything else starting with a dash is refused, never taken as an id.
Result<UndoArguments, std::string> parse_undo_arguments(const std::vector<std::string>& args) {
    UndoArguments parsed;
    for (const std::string& arg : args) {
        if (arg == "--all") parsed.all = true;
        else if (arg == "--yes" || arg == "-y") parsed.yes = true;
        else if (arg == "--json") parsed.json = true;
        else if (arg.starts_with("-")) return fail("unknown option \"" + arg + "\"");
        else if (std::find(parsed.ids.begin(), parsed.ids.end(), arg) == parsed.ids.end()) parsed.ids.push_back(arg);
    }
    // Checked after the loop, so the answer does not depend on whether --all came before or after
    // the ids. Past both checks, exactly one of the two forms is in use.
    if (parsed.all && !parsed.ids.empty()) return fail(std::string("give tweak ids or --all, not both"));
    if (!parsed.all && parsed.ids.empty()) return fail(std::string("name the tweaks to undo, or --all"));
    return parsed;
}

}  // namespace

int run_undo(const std::vector<std::string>& args, Streams streams) {
    if (printed_command_help(args, streams.out, kUndoCommand)) return kExitDone;
    auto parsed = parse_undo_arguments(args);
    if (!parsed) return usage_error(streams, kUndoCommand, parsed.error());

    // Started only once the arguments parse, so a usage mistake does not start the core.
    CoreSession core;
    const auto catalogue_read = catalogue_from_core(core, streams.err, "undo");
    if (!catalogue_read) return kExitFailed;
    const Catalogue& catalogue = *catalogue_read;
    // All the named ids are checked before any batch is sent, so one unknown id stops the command
    // with nothing undone.
    for (const std::string& id : parsed->ids) {
        if (catalogue.find(id) == nullptr) return usage_error(streams, kUndoCommand, "no tweak \"" + id + "\" (see korvane list)");
    }

    // Empty under --all, as the parser refuses ids beside it, so the loop below supplies the whole
    // list.
    std::vector<std::string> ids = parsed->ids;
    if (parsed->all) {
        // As Undo All: what the window shows as applied, in catalogue order.
        auto state = read_applied_state(core, catalogue);
        if (!state) {
            streams.err << "korvane undo: reading the applied tweaks failed: " << state.error() << "\n";
            return kExitFailed;
        }
        for (const std::string& id : catalogue.ids()) {
            if (state->shown_applied(catalogue, id)) ids.push_back(id);
        }
    }
    Json items = Json::array();
    for (const std::string& id : ids) items.push_back(Json{{"id", id}});

    // The dry run supplies the list to confirm and the skips. The real batch below sends the same
    // full `items`, not the planned ones, so its own answer is what gets reported.
    const Reply plan = core.call("undo_tweaks_batch", Json{{"items", items}, {"dryRun", true}});
    if (!plan) {
        streams.err << "korvane undo: " << plan.error() << "\n";
        return kExitFailed;
    }
    // A reference into `plan`. Access on a const Json does not add a missing key, so a successful
    // reply must contain "planned".
    const Json& planned = (*plan)["planned"];
    if (planned.empty()) {
        // The same three keys as after a real batch, so a script reads one shape either way.
        // Having nothing to undo counts as success.
        if (parsed->json) {
            streams.out << json_line(Json{{"undone", Json::array()}, {"failed", Json::array()}, {"skipped", (*plan)["skipped"]}})
                        << "\n";
        } else {
            print_skips(streams, *plan);
            streams.out << "Nothing to undo.\n";
        }
        return kExitDone;
    }
    // The list goes to the error stream, which keeps standard output for the result even with
    // --json. Declining ends with the failure code, though nothing was changed.
    if (!parsed->yes) {
        streams.err << "Korvane will undo " << planned.size() << (planned.size() == 1 ? " tweak:\n" : " tweaks:\n");
        for (const Json& item : planned) {
            const std::string id = tweaks::entry_text(item, "id");
            streams.err << "  " << id << "  " << catalogue.name(id) << "\n";
        }
        if (!confirmed(streams, planned.size() == 1 ? "Undo this tweak?" : "Undo these " + std::to_string(planned.size()) + " tweaks?")) {
            streams.err << "Nothing was changed.\n";
            return kExitFailed;
        }
    }

    const Reply answer =
        run_batch_with_progress(core, streams, parsed->json, catalogue, "undoing", "undo_tweaks_batch", Json{{"items", items}});
    // This is the batch command itself failing, so there are no outcomes per tweak to print. A
    // single tweak's failure arrives inside a good reply and is sorted out below.
    if (!answer) {
        streams.err << "korvane undo: " << answer.error() << "\n";
        return kExitFailed;
    }
    const BatchOutcomes pairs = batch_outcomes(*answer);
    Json undone = Json::array();
    Json failed = Json::array();
    // An outcome without an error counts as undone. If a has none and b has "denied", `undone`
    // holds a, `failed` holds b with its text, the summary says "1 undone, 1 failed" and the exit
    // code is the failure one.
    for (const auto& [id, error] : pairs) {
        if (error) failed.push_back(Json{{"id", id}, {"error", *error}});
        else undone.push_back(id);
    }
    if (parsed->json) {
        streams.out << json_line(Json{{"undone", undone}, {"failed", failed}, {"skipped", (*answer)["skipped"]}}) << "\n";
    } else {
        for (const auto& [id, error] : pairs) {
            if (!error) streams.out << "undone   " << id << "  " << catalogue.name(id) << "\n";
            else streams.out << "failed   " << id << "  " << catalogue.name(id) << ": " << *error << "\n";
        }
        print_skips(streams, *answer);
        streams.out << undone.size() << " undone, " << failed.size() << " failed";
        if (!(*answer)["skipped"].empty()) streams.out << ", " << (*answer)["skipped"].size() << " skipped";
        streams.out << "\n";
    }
    // Flushed so that the results come out before the warning on the other stream.
    streams.out << std::flush;
    if (const Json* log_error = bridge::find_member(*answer, "log_error"); log_error != nullptr && log_error->is_string()) {
        streams.err << "korvane undo: the activity log was not saved: " << log_error->get<std::string>() << "\n";
    }
    // Only failed tweaks change the exit code; skipped ones and an unsaved log do not.
    return failed.empty() ? kExitDone : kExitFailed;
}

}  // namespace korvane::app
