// No OS code: `korvane list`, `korvane status` and `korvane export`: what the catalogue offers,
// what is applied, and the applied tweaks as a selection file.
#include <algorithm>

#include "app/cli_common.h"
#include "app/cli_help.h"
#include "app/cli_session.h"
#include "app/cli_tweaks.h"
#include "core/bridge/json_reader.h"
#include "tweaks/applied_state.h"
#include "tweaks/selection_file.h"

namespace korvane::app {
namespace {

using tweaks::entry_text;
using tweaks::option_problem;

// Answers the commands that report on tweaks: a table of the catalogue, a grouped view of what is
// recorded as applied, and an export of the applied tweaks as a selection file. Each gathers its
// data through take_snapshot, which reads the catalogue, then the applied state, then the drifted
// values, because each read needs the results before it. List and status share their opening in
// open_report and then format the snapshot as text or JSON, while export checks its own arguments.
Json option_ids(const Json& entry) {
    Json ids = Json::array();
    if (const Json* options = bridge::find_member(entry, "options"); options != nullptr && options->is_array()) {
        for (const Json& option : *options) ids.push_back(entry_text(option, "id"));
    }
    return ids;
}

// Text that fills or exceeds the column still gets one space, so neighbouring cells do not run
// together: at width 9, "stale" gets four spaces and a nine-byte text gets one. The width counts
// bytes.
std::string padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

// The option recorded for an applied tweak, when the entry still has it.
std::optional<std::string> applied_option(const Json& entry, const std::map<std::string, std::string>& options,
                                          const std::string& id) {
    const auto found = options.find(id);
    // A tweak without a recorded option and one whose option the entry no longer accepts give the
    // same answer, so status shows null and the export names no option for either.
    if (found == options.end() || option_problem(entry, found->second)) return std::nullopt;
    return found->second;
}

// Reads the catalogue and the applied state for a read-only command; answers 1 with a message
// when either fails.
struct Snapshot {
    // take_snapshot fills these members by position, so adding or moving one means changing the
    // initialiser there as well.
    Catalogue catalogue;
    bool restore_point_recorded = false;
    AppliedState state;
    // Tweak id to its drifted values (check_drift's "values"), for the tweaks shown as applied
    // whose values no longer hold what apply wrote.
    std::map<std::string, Json> drifted;

    // False also covers tweaks that were not compared, such as stale ones.
    bool is_drifted(const std::string& id) const { return drifted.contains(id); }
};

// check_drift over the tweaks shown as applied; the core compares each with the option it was
// applied with, as for the page's launch scan.
Result<std::map<std::string, Json>, std::string> read_drift(CoreSession& core, const Catalogue& catalogue,
                                                            const AppliedState& state) {
    Json items = Json::array();
    for (const std::string& id : state.recorded) {
        // This leaves out stale, deprecated and unknown ids, so those tweaks are not reported as
        // drifted.
        if (state.shown_applied(catalogue, id)) items.push_back(Json{{"id", id}});
    }
    std::map<std::string, Json> drifted;
    // With nothing to compare, the empty map is a success and the core is not asked.
    if (items.empty()) return drifted;
    const Reply answer = core.call("check_drift", Json{{"items", std::move(items)}});
    if (!answer) return fail(answer.error());
    for (const Json& tweak : *answer) {
        const Json* id = bridge::find_member(tweak, "id");
        const Json* values = bridge::find_member(tweak, "values");
        // A row without a text id or without values is passed over and does not fail the command.
        // A tweak the answer does not name stays out of the map and so counts as unchanged.
        if (id != nullptr && id->is_string() && values != nullptr) drifted[id->get<std::string>()] = *values;
    }
    return drifted;
}

// "HKLM:\...\Name: 0 (REG_DWORD) expected, now 1 (REG_DWORD)" or "..., now absent".
std::string drift_line(const Json& value) {
    const auto text = [&value](std::string_view key) { return tweaks::entry_text(value, key); };
    std::string line = text("path") + " \\ " + (text("name").empty() ? "(Default)" : text("name")) + ": \"" +
                       text("expected") + "\" (" + text("expectedType") + ") expected, now ";
    // A missing "current" and one that is not text, such as null, both print as absent, and then
    // no current type is shown.
    const Json* current = bridge::find_member(value, "current");
    line += current != nullptr && current->is_string() ? "\"" + text("current") + "\" (" + text("currentType") + ")"
                                                       : std::string("absent");
    return line;
}

// Ends at the first read that fails. catalogue_from_core has by then written its own message, so
// only the two later failures are reported here. The session closes on return, and the commands
// work on the results moved out of it.
std::optional<Snapshot> take_snapshot(Streams streams, std::string_view command) {
    CoreSession core;
    auto catalogue = catalogue_from_core(core, streams.err, command);
    if (!catalogue) return std::nullopt;
    auto state = read_applied_state(core, *catalogue);
    if (!state) {
        streams.err << "korvane " << command << ": reading the applied tweaks failed: " << state.error() << "\n";
        return std::nullopt;
    }
    auto drifted = read_drift(core, *catalogue, *state);
    if (!drifted) {
        streams.err << "korvane " << command << ": checking the applied values failed: " << drifted.error() << "\n";
        return std::nullopt;
    }
    // Unlike the reads above, a failure here does not end the command: a failed call or an answer
    // that is not a boolean counts as no restore point. The tests must keep their order, since the
    // reply can be read only once it is known to hold a value.
    const Reply recorded = core.call("is_restore_point_recorded");
    // The moves come last because read_drift still needed the catalogue and the state in place.
    return Snapshot{std::move(catalogue).value(), recorded && recorded->is_boolean() && recorded->get<bool>(),
                    std::move(state).value(), std::move(drifted).value()};
}

// No arguments give false, a repeated --json changes nothing, and the first other argument ends
// the scan with its name in the message.
Result<bool, std::string> json_flag_only(const std::vector<std::string>& args) {
    bool json = false;
    for (const std::string& arg : args) {
        if (arg == "--json") json = true;
        else return fail("unknown argument \"" + arg + "\"");
    }
    return json;
}

// The opening list and status share: help, then --json alone, then the core's snapshot; or the
// exit code the command ends with there.
struct ReportRequest {
    bool json = false;
    Snapshot snapshot;
};

// The error side carries an exit code, which need not mean failure: printed help gives 0, a bad
// argument 2, a failed snapshot 1, and the callers return it as it is. Help and arguments come
// before the snapshot, so neither needs a core session.
Result<ReportRequest, int> open_report(const std::vector<std::string>& args, Streams streams, std::string_view command) {
    if (printed_command_help(args, streams.out, command)) return fail(kExitDone);
    const auto json = json_flag_only(args);
    if (!json) return fail(usage_error(streams, command, json.error()));
    auto snapshot = take_snapshot(streams, command);
    if (!snapshot) return fail(kExitFailed);
    return ReportRequest{*json, std::move(snapshot).value()};
}

}  // namespace

int run_list(const std::vector<std::string>& args, Streams streams) {
    constexpr std::string_view kCommand = "list";
    auto request = open_report(args, streams, kCommand);
    if (!request) return request.error();
    const bool json = request->json;
    const Snapshot& snapshot = request->snapshot;
    const Catalogue& catalogue = snapshot.catalogue;

    // Both outputs are made from these rows, so the table and the JSON array cannot disagree.
    Json rows = Json::array();
    for (const std::string& id : catalogue.ids()) {
        // Dereferenced without a test because the id comes from this same catalogue.
        const Json& entry = *catalogue.find(id);
        rows.push_back(Json{{"id", id},
                            {"name", catalogue.name(id)},
                            {"category", entry_text(entry, "category")},
                            {"risk", entry_text(entry, "risk")},
                            {"applied", snapshot.state.shown_applied(catalogue, id)},
                            {"stale", snapshot.state.is_recorded(id) && snapshot.state.stale.contains(id)},
                            {"drifted", snapshot.is_drifted(id)},
                            {"options", option_ids(entry)}});
    }
    if (json) {
        streams.out << json_line(rows) << "\n" << std::flush;
        return kExitDone;
    }
    // Starts at the length of the heading "ID" and grows to the longest id; with the two added
    // below, a longest id of 24 bytes makes a column of 26. The name stands last, so its length
    // shifts no other column.
    std::size_t id_width = 2;
    for (const Json& row : rows) id_width = std::max(id_width, row["id"].get<std::string>().size());
    streams.out << padded("ID", id_width + 2) << padded("CATEGORY", 13) << padded("RISK", 10) << padded("STATE", 9)
                << padded("DRIFT", 14) << "NAME\n";
    for (const Json& row : rows) {
        // The two flags are not set together, since shown_applied refuses stale ids. A deprecated
        // tweak that is recorded but not stale has neither and shows "-".
        const std::string state = row["applied"].get<bool>() ? "applied" : row["stale"].get<bool>() ? "stale" : "-";
        const std::string drift = row["drifted"].get<bool>() ? "changed back" : "-";
        streams.out << padded(row["id"].get<std::string>(), id_width + 2) << padded(row["category"].get<std::string>(), 13)
                    << padded(row["risk"].get<std::string>(), 10) << padded(state, 9) << padded(drift, 14)
                    << row["name"].get<std::string>() << "\n";
    }
    streams.out << std::flush;
    return kExitDone;
}

int run_status(const std::vector<std::string>& args, Streams streams) {
    constexpr std::string_view kCommand = "status";
    auto request = open_report(args, streams, kCommand);
    if (!request) return request.error();
    const bool json = request->json;
    const Snapshot& snapshot = request->snapshot;
    const Catalogue& catalogue = snapshot.catalogue;
    // The recorded options are not part of the snapshot; applied_option checks each against the
    // entry before it is shown.
    const auto options = tweaks::applied_options();

    Json applied = Json::array();
    Json stale = Json::array();
    Json deprecated = Json::array();
    Json unknown = Json::array();
    Json drifted = Json::array();
    for (const std::string& id : snapshot.state.recorded) {
        const Json* entry = catalogue.find(id);
        // Without an entry there is no name or option to show, so the row is the bare id. The
        // group lambda below tells it from the object rows by its type.
        if (entry == nullptr) {
            unknown.push_back(id);
            continue;
        }
        const auto option = applied_option(*entry, options, id);
        Json row{{"id", id}, {"name", catalogue.name(id)}, {"option", option ? Json(*option) : Json(nullptr)}};
        // The order decides the group: a tweak both deprecated and stale is listed only as
        // deprecated. A drifted tweak is the one kind listed twice, under drifted with its values
        // and under applied.
        if (tweaks::deprecated_for_restore(*entry)) deprecated.push_back(std::move(row));
        else if (snapshot.state.stale.contains(id)) stale.push_back(std::move(row));
        else {
            if (snapshot.is_drifted(id)) {
                // A copy, because the row itself is moved into the applied list afterwards.
                Json drifted_row = row;
                drifted_row["values"] = snapshot.drifted.at(id);
                drifted.push_back(std::move(drifted_row));
            }
            applied.push_back(std::move(row));
        }
    }
    const bool restore_recorded = snapshot.restore_point_recorded;
    if (json) {
        // Empty groups stay in the JSON as empty arrays, so its keys do not vary, while the text
        // output leaves their headings out.
        streams.out << json_line(Json{{"applied", applied},
                                      {"stale", stale},
                                      {"drifted", drifted},
                                      {"deprecated", deprecated},
                                      {"unknown", unknown},
                                      {"restore_point_recorded", restore_recorded}})
                    << "\n"
                    << std::flush;
        return kExitDone;
    }
    const auto group = [&streams](const std::string& heading, const Json& rows) {
        if (rows.empty()) return;
        streams.out << heading << " (" << rows.size() << "):\n";
        for (const Json& row : rows) {
            if (row.is_string()) {
                streams.out << "  " << row.get<std::string>() << "\n";
                continue;
            }
            streams.out << "  " << row["id"].get<std::string>() << "  " << row["name"].get<std::string>();
            if (row["option"].is_string()) streams.out << "  (option " << row["option"].get<std::string>() << ")";
            streams.out << "\n";
        }
    };
    // Asks for recorded ids, not for the applied group: when only stale or unknown ones exist,
    // this line is not printed and their groups follow.
    if (snapshot.state.recorded.empty()) streams.out << "No tweaks applied.\n";
    group("Applied", applied);
    group("Stale: applied under an older definition, apply again to update", stale);
    // Printed apart from the group lambda because each tweak here is followed by one line per
    // changed value.
    if (!drifted.empty()) {
        streams.out << "Changed back by Windows: applied, but these values no longer hold what the tweak set; apply "
                       "again to put them back ("
                    << drifted.size() << "):\n";
        for (const Json& row : drifted) {
            streams.out << "  " << row["id"].get<std::string>() << "  " << row["name"].get<std::string>() << "\n";
            for (const Json& value : row["values"]) streams.out << "    " << drift_line(value) << "\n";
        }
    }
    group("Deprecated: undone when Korvane next starts", deprecated);
    group("Not in this catalogue", unknown);
    streams.out << "Restore point: " << (restore_recorded ? "made before an earlier batch" : "none recorded") << "\n"
                << std::flush;
    return kExitDone;
}

int run_export(const std::vector<std::string>& args, Streams streams) {
    constexpr std::string_view kCommand = "export";
    if (printed_command_help(args, streams.out, kCommand)) return kExitDone;
    // A leading dash marks an option, so "--json" is refused and does not become a file name,
    // while "-" alone stays valid as standard output. The size is tested first, which keeps
    // args[0] from being read when there are no arguments.
    if (args.size() != 1 || (args[0].starts_with("-") && args[0] != "-")) {
        return usage_error(streams, kCommand, args.empty() ? "name the file to write" : "give exactly one file name");
    }
    const auto snapshot = take_snapshot(streams, kCommand);
    if (!snapshot) return kExitFailed;
    const Catalogue& catalogue = snapshot->catalogue;
    const auto options = tweaks::applied_options();

    tweaks::Selection selection;
    // Walks the catalogue and not the recorded list, so the file follows catalogue order however
    // the core orders its records, and ids the catalogue does not know drop out. Stale and
    // deprecated tweaks are passed over as well.
    for (const std::string& id : catalogue.ids()) {
        if (!snapshot->state.shown_applied(catalogue, id)) continue;
        selection.tweaks.push_back({id, applied_option(*catalogue.find(id), options, id)});
    }
    // With nothing applied, a selection without tweaks is still written and the command succeeds.
    // When "-" sends the selection to standard output, the closing message goes to standard error,
    // so a redirected or piped selection holds nothing else.
    auto written = write_named_file(args[0], tweaks::write_selection(selection), streams.out);
    if (!written) {
        streams.err << "korvane export: " << written.error() << "\n";
        return kExitFailed;
    }
    (args[0] == "-" ? streams.err : streams.out)
        << "Exported " << selection.tweaks.size() << (selection.tweaks.size() == 1 ? " tweak" : " tweaks")
        << (args[0] == "-" ? std::string() : " to " + args[0]) << "\n";
    return kExitDone;
}

}  // namespace korvane::app
