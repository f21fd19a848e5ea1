// No OS code: `korvane undo`, the Recovery screen's batch undo from the command line: the
// unchanged catalogue entries go to the core, with the page's activity-log lines.
#include <algorithm>

#include "app/cli_activity_log.h"
#include "app/cli_common.h"
#include "app/cli_help.h"
#include "app/cli_session.h"
#include "app/cli_tweaks.h"
#include "core/bridge/json_reader.h"

namespace korvane::app {
namespace {

constexpr std::string_view kCommand = "undo";

struct UndoArguments {
    std::vector<std::string> ids;
    bool all = false;
    bool yes = false;
    bool json = false;
};

Result<UndoArguments, std::string> parse_arguments(const std::vector<std::string>& args) {
    UndoArguments parsed;
    for (const std::string& arg : args) {
        if (arg == "--all") parsed.all = true;
        else if (arg == "--yes" || arg == "-y") parsed.yes = true;
        else if (arg == "--json") parsed.json = true;
        else if (arg.starts_with("-")) return fail("unknown option \"" + arg + "\"");
        else if (std::find(parsed.ids.begin(), parsed.ids.end(), arg) == parsed.ids.end()) parsed.ids.push_back(arg);
    }
    if (parsed.all && !parsed.ids.empty()) return fail(std::string("give tweak ids or --all, not both"));
    if (!parsed.all && parsed.ids.empty()) return fail(std::string("name the tweaks to undo, or --all"));
    return parsed;
}

bool undoable(const Json& entry) {
    const Json* member = bridge::find_member(entry, "undoable");
    return member == nullptr || !member->is_boolean() || member->get<bool>();
}

}  // namespace

int run_undo(const std::vector<std::string>& args, Streams streams) {
    if (!args.empty() && is_help_argument(args.front())) {
        print_command_help(streams.out, kCommand);
        return kExitDone;
    }
    auto parsed = parse_arguments(args);
    if (!parsed) return usage_error(streams, kCommand, parsed.error());
    auto catalogue_read = builtin_catalogue();
    if (!catalogue_read) {
        streams.err << "korvane undo: " << catalogue_read.error() << "\n";
        return kExitFailed;
    }
    const Catalogue& catalogue = *catalogue_read;
    for (const std::string& id : parsed->ids) {
        if (catalogue.find(id) == nullptr) return usage_error(streams, kCommand, "no tweak \"" + id + "\" (see korvane list)");
    }

    CoreSession core;
    auto state = read_applied_state(core, catalogue);
    if (!state) {
        streams.err << "korvane undo: reading the applied tweaks failed: " << state.error() << "\n";
        return kExitFailed;
    }
    std::vector<std::string> ids;
    Json skipped = Json::array();
    if (parsed->all) {
        // As Undo All: what the window shows as applied and can undo, in catalogue order.
        for (const std::string& id : catalogue.ids()) {
            if (state->shown_applied(catalogue, id) && undoable(*catalogue.find(id))) ids.push_back(id);
        }
    } else {
        for (const std::string& id : parsed->ids) {
            if (!state->is_recorded(id)) skipped.push_back(Json{{"id", id}, {"reason", "it is not applied"}});
            else if (!undoable(*catalogue.find(id)))
                skipped.push_back(Json{{"id", id}, {"reason", "only Windows System Restore takes it back"}});
            else ids.push_back(id);
        }
    }

    const auto print_skips = [&] {
        for (const Json& skip : skipped) {
            streams.out << "skipped  " << skip["id"].get<std::string>() << ": " << skip["reason"].get<std::string>() << "\n";
        }
    };
    if (ids.empty()) {
        if (parsed->json) {
            streams.out << json_line(Json{{"undone", Json::array()}, {"failed", Json::array()}, {"skipped", skipped}}) << "\n";
        } else {
            print_skips();
            streams.out << "Nothing to undo.\n";
        }
        return kExitDone;
    }
    if (!parsed->yes) {
        streams.err << "Korvane will undo " << ids.size() << (ids.size() == 1 ? " tweak:\n" : " tweaks:\n");
        for (const std::string& id : ids) streams.err << "  " << id << "  " << catalogue.name(id) << "\n";
        if (!confirmed(streams, ids.size() == 1 ? "Undo this tweak?" : "Undo these " + std::to_string(ids.size()) + " tweaks?")) {
            streams.err << "Nothing was changed.\n";
            return kExitFailed;
        }
    }

    ActivityLines log;
    log.add("Undoing " + std::to_string(ids.size()) + " tweaks...");
    Json items = Json::array();
    for (const std::string& id : ids) items.push_back(Json{{"id", id}, {"def", *catalogue.find(id)}});
    const Reply answer =
        run_batch_with_progress(core, streams, parsed->json, catalogue, "undoing", "undo_tweaks_batch", std::move(items));

    BatchOutcomes pairs;
    if (answer && answer->is_array()) pairs = batch_outcomes(*answer);
    Json undone = Json::array();
    Json failed = Json::array();
    if (answer && answer->is_array()) {
        for (const auto& [id, error] : pairs) {
            log.add((error ? "Failed to undo: " : "Undone: ") + catalogue.name(id));
            if (error) {
                failed.push_back(Json{{"id", id}, {"error", *error}});
            } else {
                undone.push_back(id);
            }
        }
        log.add(failed.empty() ? std::string("Undo complete") : "Undo complete with " + std::to_string(failed.size()) + " failed");
    } else {
        const std::string text = answer ? "unexpected answer: " + json_line(*answer) : answer.error();
        log.add("Batch undo failed: " + text);
        for (const std::string& id : ids) {
            pairs.emplace_back(id, text);
            failed.push_back(Json{{"id", id}, {"error", text}});
        }
    }
    const std::string log_error = log.save(core);

    if (parsed->json) {
        streams.out << json_line(Json{{"undone", undone}, {"failed", failed}, {"skipped", skipped}}) << "\n";
    } else {
        for (const auto& [id, error] : pairs) {
            if (!error) streams.out << "undone   " << id << "  " << catalogue.name(id) << "\n";
            else streams.out << "failed   " << id << "  " << catalogue.name(id) << ": " << *error << "\n";
        }
        print_skips();
        streams.out << undone.size() << " undone, " << failed.size() << " failed";
        if (!skipped.empty()) streams.out << ", " << skipped.size() << " skipped";
        streams.out << "\n";
    }
    streams.out << std::flush;
    if (!log_error.empty()) streams.err << "korvane undo: the activity log was not saved: " << log_error << "\n";
    return failed.empty() ? kExitDone : kExitFailed;
}

}  // namespace korvane::app
