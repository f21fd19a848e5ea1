// No OS code: `korvane apply`, the Optimiser's batch apply from the command line: a client of the
// core's batch command, which orders the tweaks, leaves out what this PC cannot take, makes the
// restore point and writes the activity log exactly as it does for the page.
#include <iostream>

#include "app/cli_common.h"
#include "app/cli_help.h"
#include "app/cli_session.h"
#include "app/cli_tweaks.h"
#include "core/bridge/json_reader.h"
#include "services/tweak_workflow/restore_point_step.h"
#include "tweaks/batch.h"
#include "tweaks/preview.h"
#include "tweaks/selection_file.h"

namespace korvane::app {
namespace {

// Settles which tweaks are asked for, has the core plan them, then shows the plan or carries it
// out. run_apply drives the steps: parse_arguments and read_from give the choices, a dry-run call
// gives the planned and skipped lists, and the real call sends the same choices again. One
// CoreSession serves all the calls, and the catalogue read through it supplies names and checks.
// Questions, progress and errors go to standard error, results to standard output. Bad input ends
// with kExitUsage, a failed call or a declined question with kExitFailed.
constexpr std::string_view kCommand = "apply";

// After a successful parse exactly one of named and from is filled. yes leaves out the questions,
// not the plan.
struct ApplyArguments {
    std::vector<tweaks::TweakChoice> named;  // ids given on the command line
    std::optional<std::string> from;
    bool dry_run = false;
    bool yes = false;
    bool no_restore_point = false;
    bool json = false;
};

// One pass in which options and ids may come in any order. The first problem ends it, except for
// the rule on ids against --from, which needs the whole list and is checked after the loop.
Result<ApplyArguments, std::string> parse_arguments(const std::vector<std::string>& args) {
    ApplyArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--from") {
            if (i + 1 == args.size()) return fail(std::string("--from needs a file name"));
            if (parsed.from) return fail(std::string("--from is given twice"));
            // Moves the index past the file name, so the name is not read again as an argument.
            // This is also why "-" works here although it starts with a dash.
            parsed.from = args[++i];
        } else if (arg == "--dry-run") {
            parsed.dry_run = true;
        } else if (arg == "--yes" || arg == "-y") {
            parsed.yes = true;
        } else if (arg == "--no-restore-point") {
            parsed.no_restore_point = true;
        } else if (arg == "--json") {
            parsed.json = true;
        } else if (arg.starts_with("-")) {
            // The known options are handled above, so a slip such as "--dryrun" is refused instead
            // of being taken for a tweak id.
            return fail("unknown option \"" + arg + "\"");
        } else {
            const auto equals = arg.find('=');
            // Splits at the first equals sign: "a=b=c" gives id "a" and option "b=c". Without a
            // sign, find answers npos, substr takes the whole argument and the option stays unset.
            tweaks::TweakChoice item{arg.substr(0, equals), std::nullopt};
            if (equals != std::string::npos) item.option = arg.substr(equals + 1);
            // Refuses "=x" and also "a=": an empty option is not the same as none, which selects
            // the entry's first option.
            if (item.id.empty() || (item.option && item.option->empty())) return fail("\"" + arg + "\" is not <id>[=<option>]");
            parsed.named.push_back(std::move(item));
        }
    }
    if (parsed.from && !parsed.named.empty()) return fail(std::string("give tweak ids or --from FILE, not both"));
    if (!parsed.from && parsed.named.empty()) return fail(std::string("name the tweaks to apply, or --from FILE"));
    return parsed;
}

// The selection file named by --from ("-" is standard input, read up to the same cap).
Result<tweaks::Selection, std::string> read_from(const std::string& name, std::istream& in) {
    if (name != "-") return tweaks::read_selection_file(command_line_path(name), name);
    std::string text;
    char chunk[4096];
    // The last read fails at the end of the input and yet may have filled part of the chunk, so
    // gcount keeps the loop going for that piece: 5000 bytes arrive as 4096 and then 904.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Tested after each chunk, so an endless input is dropped at most one chunk past the cap.
        // A text of exactly the cap's size passes.
        if (text.size() > tweaks::kSelectionFileCap) {
            return fail(name + ": larger than " + std::to_string(tweaks::kSelectionFileCap) + " bytes");
        }
    }
    auto selection = tweaks::read_selection(text);
    if (!selection) return fail(tweaks::describe_selection_error(name, selection.error()));
    return std::move(selection).value();
}

Json choices_json(const std::vector<tweaks::TweakChoice>& choices) {
    Json items = Json::array();
    for (const auto& choice : choices) {
        Json item{{"id", choice.id}};
        // The member is left out, not set to null, when no option was named.
        if (choice.option) item["option"] = *choice.option;
        items.push_back(std::move(item));
    }
    return items;
}

// Gives one registry value as path, name and type, then old and new data. A current value that is
// not a string reads as absent and a new one as delete, so a value still to be created ends in:
// absent -> "1".
std::string value_line(const Json& value) {
    const auto text = [&value](std::string_view key) { return tweaks::entry_text(value, key); };
    const Json* current = bridge::find_member(value, "current");
    const Json* next = bridge::find_member(value, "new");
    const Json* problem = bridge::find_member(value, "problem");
    // The registry's unnamed value has an empty name and is shown as (Default).
    std::string line = "  " + text("path") + " \\ " + (text("name").empty() ? "(Default)" : text("name")) + " [" +
                       text("type") + "]: ";
    line += current != nullptr && current->is_string() ? "\"" + current->get<std::string>() + "\"" : std::string("absent");
    if (current != nullptr && current->is_string() && !text("current_type").empty()) line += " (" + text("current_type") + ")";
    line += " -> ";
    line += next != nullptr && next->is_string() ? "\"" + next->get<std::string>() + "\"" : std::string("delete");
    if (tweaks::entry_flag(value, "unchanged")) line += "  unchanged";
    if (problem != nullptr && problem->is_string()) line += "  will fail: " + problem->get<std::string>();
    return line;
}

std::string yes_no(const Json& preview, std::string_view key) { return tweaks::entry_flag(preview, key) ? "yes" : "no"; }

// Previews the planned items only; the skipped ones are taken from the plan, which the core has
// already answered.
int print_dry_run(Streams streams, CoreSession& core, const Catalogue& catalogue, const Json& plan, bool json) {
    const Reply previews = core.call("preview_tweaks", Json{{"items", plan["planned"]}});
    if (!previews) {
        streams.err << "korvane apply: the preview failed: " << previews.error() << "\n";
        return kExitFailed;
    }
    if (json) {
        Json shown = Json::array();
        // Each preview is copied because the reply is const: the copy loses its script and gains
        // the catalogue's name before it is printed.
        for (Json preview : *previews) {
            preview.erase("script");
            preview["name"] = catalogue.name(tweaks::entry_text(preview, "id"));
            shown.push_back(std::move(preview));
        }
        streams.out << json_line(Json{{"dry_run", true}, {"preview", std::move(shown)}, {"skipped", plan["skipped"]}}) << "\n";
        return kExitDone;
    }
    for (const Json& preview : *previews) {
        const std::string id = tweaks::entry_text(preview, "id");
        streams.out << id << "  " << catalogue.name(id) << "\n"
                    << "  runs a script: " << yes_no(preview, "runs_script")
                    << ", needs admin: " << yes_no(preview, "needs_admin")
                    << ", restarts Explorer: " << yes_no(preview, "restarts_explorer")
                    << ", needs a reboot: " << yes_no(preview, "needs_reboot") << "\n";
        for (const Json& value : preview["values"]) streams.out << value_line(value) << "\n";
    }
    print_skips(streams, plan);
    streams.out << "Dry run: nothing was changed.\n";
    return kExitDone;
}

// A failed call or an answer that is not a boolean counts as false, which sends restore_status on
// to its next test.
bool answered_true(CoreSession& core, const std::string& command) {
    const Reply answer = core.call(command);
    return answer && answer->is_boolean() && answer->get<bool>();
}

// The order of the tests is their precedence: a recorded restore point is mentioned even with
// --no-restore-point, and elevation matters only when neither applies. The text is for the
// question alone; run_apply passes the flag itself to the core.
std::string restore_status(CoreSession& core, bool no_restore_point) {
    if (answered_true(core, "is_restore_point_recorded")) return "A Korvane restore point has already been created.";
    if (no_restore_point) return "No restore point will be made (--no-restore-point).";
    if (answered_true(core, "is_elevated")) return "A Windows restore point will be created before tweaks apply.";
    return "Run as Administrator to create restore protection before applying.";
}

bool ask(Streams streams, const Catalogue& catalogue, const Json& planned, const std::string& restore_line) {
    std::size_t admin = 0;
    std::size_t reboot = 0;
    streams.err << "Korvane will apply " << planned.size() << (planned.size() == 1 ? " tweak:\n" : " tweaks:\n");
    for (const Json& item : planned) {
        const std::string id = tweaks::entry_text(item, "id");
        streams.err << "  " << id << "  " << catalogue.name(id) << "\n";
        const Json& entry = *catalogue.find(id);
        // The two counts can overlap: a tweak that needs both admin rights and a reboot adds one
        // to each.
        if (tweaks::entry_flag(entry, "requires_admin")) ++admin;
        if (tweaks::entry_flag(entry, "requires_reboot")) ++reboot;
    }
    streams.err << "Admin: " << admin << ", reboot: " << reboot << "\nRestore point: " << restore_line << "\n";
    return confirmed(streams, planned.size() == 1 ? "Apply this tweak?" : "Apply these " + std::to_string(planned.size()) + " tweaks?");
}

// A result without an error counts as applied, one with an error as failed. JSON mode prints a
// single object and stops; otherwise the restore point comes first, then the results in the core's
// order, the skips and the totals.
void print_outcome(Streams streams, const Catalogue& catalogue, const Json& answer, bool json) {
    const BatchOutcomes pairs = batch_outcomes(answer);
    Json applied = Json::array();
    Json failed = Json::array();
    for (const auto& [id, error] : pairs) {
        if (!error) applied.push_back(id);
        else failed.push_back(Json{{"id", id}, {"error", *error}});
    }
    if (json) {
        streams.out << json_line(Json{{"applied", applied}, {"failed", failed}, {"skipped", answer["skipped"]},
                                      {"restore_point", answer["restore_point"]}})
                    << "\n";
        return;
    }
    // An empty line means there is nothing to say about the restore point, so nothing is printed
    // for it.
    if (const std::string line = services::tweak_workflow::outcome_line(answer["restore_point"]); !line.empty()) {
        streams.out << line << "\n";
    }
    for (const auto& [id, error] : pairs) {
        // The results may hold an Explorer restart, which gets a fixed label in place of a
        // catalogue name. It counts in the totals below like the other results.
        const std::string name = id == tweaks::kExplorerRestartId ? "Restart Explorer" : catalogue.name(id);
        if (!error) streams.out << "applied  " << id << "  " << name << "\n";
        else streams.out << "failed   " << id << "  " << name << ": " << *error << "\n";
    }
    print_skips(streams, answer);
    streams.out << applied.size() << " applied, " << failed.size() << " failed";
    if (!answer["skipped"].empty()) streams.out << ", " << answer["skipped"].size() << " skipped";
    streams.out << "\n";
}

}  // namespace

// The order matters: arguments and selection file are settled before the core is built, and the
// plan and the question come before the call that changes the PC.
int run_apply(const std::vector<std::string>& args, Streams streams) {
    if (printed_command_help(args, streams.out, kCommand)) return kExitDone;
    auto parsed = parse_arguments(args);
    if (!parsed) return usage_error(streams, kCommand, parsed.error());
    const ApplyArguments& options = *parsed;

    std::vector<tweaks::TweakChoice> asked = options.named;
    if (options.from) {
        auto selection = read_from(*options.from, streams.in);
        // An unreadable selection is treated as bad input, hence kExitUsage, and no core has been
        // started yet.
        if (!selection) {
            streams.err << "korvane apply: " << selection.error() << "\nNothing was applied.\n";
            return kExitUsage;
        }
        asked.clear();
        for (auto& item : selection->tweaks) asked.push_back({std::move(item.id), std::move(item.option)});
    }

    CoreSession core;
    const auto catalogue_read = catalogue_from_core(core, streams.err, "apply");
    if (!catalogue_read) return kExitFailed;
    const Catalogue& catalogue = *catalogue_read;
    // Ids typed on the command line are checked up front; a file's unknown ids are skipped by the core.
    if (!options.from) {
        // The first bad id or option ends the command, so one slip among five ids applies none of
        // the five.
        for (const auto& item : asked) {
            const Json* entry = catalogue.find(item.id);
            if (entry == nullptr) return usage_error(streams, kCommand, "no tweak \"" + item.id + "\" (see korvane list)");
            if (auto problem = tweaks::option_problem(*entry, item.option)) {
                return usage_error(streams, kCommand, item.id + ": " + *problem);
            }
        }
    }

    const Json items = choices_json(asked);
    // With dryRun the core answers only what it would do. The preview, the question and the early
    // exit below all work from this reply.
    const Reply plan = core.call("apply_tweaks_batch", Json{{"items", items}, {"dryRun", true}});
    if (!plan) {
        streams.err << "korvane apply: " << plan.error() << "\n";
        return kExitFailed;
    }
    if (options.dry_run) return print_dry_run(streams, core, catalogue, *plan, options.json);
    // Having nothing to apply is a success and ends with kExitDone. The JSON has the same four
    // keys as in print_outcome, so a reader meets one shape in both cases; restore_point is null
    // as no batch ran.
    if ((*plan)["planned"].empty()) {
        if (options.json) {
            streams.out << json_line(Json{{"applied", Json::array()}, {"failed", Json::array()},
                                          {"skipped", (*plan)["skipped"]}, {"restore_point", nullptr}})
                        << "\n";
        } else {
            print_skips(streams, *plan);
            streams.out << "No compatible optimisations are selected for this PC.\n";
        }
        return kExitDone;
    }
    // With --yes the short circuit skips the question and also the core calls that restore_status
    // makes. A declined question answers kExitFailed, so a script can tell it from a finished run.
    if (!options.yes && !ask(streams, catalogue, (*plan)["planned"], restore_status(core, options.no_restore_point))) {
        streams.err << "Nothing was changed.\n";
        return kExitFailed;
    }

    // Runs at most twice, with only the restore point setting changed. It sends the choices as
    // asked, not the planned list, so the core orders and skips them afresh.
    const auto run = [&](std::string_view restore_point) {
        return run_batch_with_progress(core, streams, options.json, catalogue, "applying", "apply_tweaks_batch",
                                       Json{{"items", items}, {"restorePoint", restore_point}});
    };
    Reply answer = run(options.no_restore_point ? "skip" : "make");
    // Kept aside because a second run replaces the answer it came from.
    Json restore_point = answer ? (*answer)["restore_point"] : Json(nullptr);
    if (answer && tweaks::entry_text(*answer, "outcome") == "stopped") {
        // Windows made no restore point: the same choice the window offers.
        streams.err << services::tweak_workflow::outcome_line((*answer)["restore_point"]) << "\n";
        // --yes covers this question too and goes on without a restore point. If the user declines
        // in JSON mode, the stopped answer is still printed, so standard output holds one object.
        if (!options.yes && !confirmed(streams, "Go on without a restore point?")) {
            if (options.json) streams.out << json_line(*answer) << "\n";
            streams.err << "Nothing was applied.\n";
            return kExitFailed;
        }
        answer = run("skip");
    }
    // Covers the first run and the repeated one.
    if (!answer) {
        streams.err << "korvane apply: " << answer.error() << "\n";
        return kExitFailed;
    }
    // Going on after Windows made none: the outcome to report is the attempt's, not the skip's.
    if (!restore_point.is_null()) (*answer)["restore_point"] = restore_point;
    print_outcome(streams, catalogue, *answer, options.json);
    // Pushes the results out before a possible warning on standard error, which keeps the two in
    // order on a shared terminal.
    streams.out << std::flush;
    // An unsaved log only brings a warning; the exit code below does not depend on it.
    if (const Json* log_error = bridge::find_member(*answer, "log_error"); log_error != nullptr && log_error->is_string()) {
        streams.err << "korvane apply: the activity log was not saved: " << log_error->get<std::string>() << "\n";
    }
    const Json* failed = bridge::find_member(*answer, "failed");
    // Only an unsigned count of 0 gives kExitDone. A missing count is a failure, and so is 1
    // failed next to 10 applied.
    return failed != nullptr && failed->is_number_unsigned() && failed->get<std::uint64_t>() == 0 ? kExitDone : kExitFailed;
}

}  // namespace korvane::app
