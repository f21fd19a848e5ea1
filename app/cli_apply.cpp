// No OS code: `korvane apply`, the Optimiser's batch apply from the command line: the same
// compatibility test, restore-point rule, batch command and activity-log lines as the page.
#include <algorithm>
#include <iostream>

#include "app/cli_activity_log.h"
#include "app/cli_common.h"
#include "app/cli_help.h"
#include "app/cli_records.h"
#include "app/cli_selection.h"
#include "app/cli_session.h"
#include "app/cli_tweaks.h"
#include "core/bridge/json_reader.h"
#include "tweaks/batch.h"
#include "tweaks/preview.h"

namespace korvane::app {
namespace {

constexpr std::string_view kCommand = "apply";

struct ApplyArguments {
    std::vector<SelectionItem> named;  // ids given on the command line
    std::optional<std::string> from;
    bool dry_run = false;
    bool yes = false;
    bool no_restore_point = false;
    bool json = false;
};

struct Skip {
    std::string id;
    std::string reason;
};

struct Planned {
    std::string id;
    std::optional<std::string> option;  // the option in force
    Json def;                           // the resolved definition
};

Result<ApplyArguments, std::string> parse_arguments(const std::vector<std::string>& args) {
    ApplyArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--from") {
            if (i + 1 == args.size()) return fail(std::string("--from needs a file name"));
            if (parsed.from) return fail(std::string("--from is given twice"));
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
            return fail("unknown option \"" + arg + "\"");
        } else {
            const auto equals = arg.find('=');
            SelectionItem item{arg.substr(0, equals), std::nullopt};
            if (equals != std::string::npos) item.option = arg.substr(equals + 1);
            if (item.id.empty() || (item.option && item.option->empty())) return fail("\"" + arg + "\" is not <id>[=<option>]");
            parsed.named.push_back(std::move(item));
        }
    }
    if (parsed.from && !parsed.named.empty()) return fail(std::string("give tweak ids or --from FILE, not both"));
    if (!parsed.from && parsed.named.empty()) return fail(std::string("name the tweaks to apply, or --from FILE"));
    return parsed;
}

// Tweaks that must go first (the restore point) lead; the rest keep their order.
void put_first_ones_first(std::vector<Planned>& plan, const Catalogue& catalogue) {
    std::stable_partition(plan.begin(), plan.end(), [&catalogue](const Planned& item) {
        const Json* first = bridge::find_member(*catalogue.find(item.id), "always_first");
        return first != nullptr && first->is_boolean() && first->get<bool>();
    });
}

void print_skips(Streams streams, const std::vector<Skip>& skipped) {
    for (const Skip& skip : skipped) streams.out << "skipped  " << skip.id << ": " << skip.reason << "\n";
}

Json skips_json(const std::vector<Skip>& skipped) {
    Json list = Json::array();
    for (const Skip& skip : skipped) list.push_back(Json{{"id", skip.id}, {"reason", skip.reason}});
    return list;
}

std::string value_line(const tweaks::ValuePreview& value) {
    std::string line = "  " + value.path + " \\ " + (value.name.empty() ? "(Default)" : value.name) + " [" +
                       value.type + "]: ";
    line += value.current ? "\"" + *value.current + "\"" : std::string("absent");
    if (value.current && !value.current_type.empty()) line += " (" + value.current_type + ")";
    line += " -> ";
    line += value.next ? "\"" + *value.next + "\"" : std::string("delete");
    if (value.unchanged) line += "  unchanged";
    if (value.problem) line += "  will fail: " + *value.problem;
    return line;
}

std::string yes_no(bool value) { return value ? "yes" : "no"; }

int print_dry_run(Streams streams, const std::vector<Planned>& plan, const std::vector<Skip>& skipped, bool json) {
    Json previews = Json::array();
    for (const Planned& item : plan) {
        const auto def = tweaks::read_tweak_def(item.def);
        if (!def) {
            // The built-in catalogue's definitions are checked by its tests; a bad one is named.
            previews.push_back(Json{{"id", item.id}, {"problem", def.error()}});
            if (!json) streams.out << item.id << ": cannot be read: " << def.error() << "\n";
            continue;
        }
        const auto preview = tweaks::preview_tweak(item.id, *def, tweaks::read_preview_flags(item.def),
                                                   tweaks::PreviewMode::Apply);
        if (json) {
            Json shown = tweaks::preview_json(preview);
            shown["name"] = item.def.value("name", item.id);
            previews.push_back(std::move(shown));
            continue;
        }
        streams.out << item.id << "  " << item.def.value("name", item.id) << "\n"
                    << "  runs a script: " << yes_no(preview.runs_script)
                    << ", needs admin: " << yes_no(preview.needs_admin)
                    << ", restarts Explorer: " << yes_no(preview.restarts_explorer)
                    << ", needs a reboot: " << yes_no(preview.needs_reboot) << "\n";
        for (const auto& value : preview.values) streams.out << value_line(value) << "\n";
    }
    if (json) {
        streams.out << json_line(Json{{"dry_run", true}, {"preview", std::move(previews)}, {"skipped", skips_json(skipped)}})
                    << "\n";
    } else {
        print_skips(streams, skipped);
        streams.out << "Dry run: nothing was changed.\n";
    }
    return kExitDone;
}

std::string restore_status(bool no_restore_point, bool recorded, bool elevated) {
    if (no_restore_point) return "No restore point will be made (--no-restore-point).";
    if (recorded) return "A Korvane restore point has already been created.";
    if (elevated) return "A Windows restore point will be created before tweaks apply.";
    return "Run as Administrator to create restore protection before applying.";
}

bool elevated(CoreSession& core) {
    const Reply answer = core.call("is_elevated");
    return answer && answer->is_boolean() && answer->get<bool>();
}

bool ask(Streams streams, const std::vector<Planned>& plan, const std::string& restore_line) {
    std::size_t admin = 0;
    std::size_t reboot = 0;
    streams.err << "Korvane will apply " << plan.size() << (plan.size() == 1 ? " tweak:\n" : " tweaks:\n");
    for (const Planned& item : plan) {
        streams.err << "  " << item.id << "  " << item.def.value("name", item.id) << "\n";
        if (tweaks::read_preview_flags(item.def).requires_admin) ++admin;
        if (tweaks::read_preview_flags(item.def).requires_reboot) ++reboot;
    }
    streams.err << "Admin: " << admin << ", reboot: " << reboot << "\nRestore point: " << restore_line << "\n";
    return confirmed(streams, plan.size() == 1 ? "Apply this tweak?" : "Apply these " + std::to_string(plan.size()) + " tweaks?");
}

// The restore point before the batch, only when none is recorded; the batch goes on whatever
// happens. Answers the log message of the outcome.
std::string make_restore_point(CoreSession& core, ActivityLines& log, bool is_elevated) {
    log.add("Creating restore point…");
    std::string outcome;
    if (!is_elevated) {
        outcome = "⚠ Restore point skipped — run Korvane as Administrator to enable this";
    } else if (core.call("create_restore_point")) {
        record_restore_point();
        outcome = "✓ Restore point created";
    } else {
        outcome = "⚠ Restore point failed — run as Administrator and try again";
    }
    log.add(outcome);
    return outcome;
}

}  // namespace

int run_apply(const std::vector<std::string>& args, Streams streams) {
    if (!args.empty() && is_help_argument(args.front())) {
        print_command_help(streams.out, kCommand);
        return kExitDone;
    }
    auto parsed = parse_arguments(args);
    if (!parsed) return usage_error(streams, kCommand, parsed.error());
    const ApplyArguments& options = *parsed;

    auto catalogue_read = builtin_catalogue();
    if (!catalogue_read) {
        streams.err << "korvane apply: " << catalogue_read.error() << "\n";
        return kExitFailed;
    }
    const Catalogue& catalogue = *catalogue_read;

    // What was asked for, and what a file names that this catalogue cannot apply.
    std::vector<SelectionItem> asked = options.named;
    std::vector<Skip> skipped;
    if (options.from) {
        auto text = read_named_file(*options.from, streams.in);
        if (!text) {
            streams.err << "korvane apply: " << text.error() << "\n";
            return kExitUsage;
        }
        auto selection = read_selection(*text);
        if (!selection) {
            streams.err << "korvane apply: " << describe_selection_error(*options.from, selection.error())
                        << "\nNothing was applied.\n";
            return kExitUsage;
        }
        asked.clear();
        for (SelectionItem& item : selection->tweaks) {
            const Json* entry = catalogue.find(item.id);
            if (entry == nullptr) {
                skipped.push_back({item.id, "this Korvane's catalogue has no such tweak"});
            } else if (auto problem = option_problem(*entry, item.option)) {
                skipped.push_back({item.id, *problem});
            } else {
                asked.push_back(std::move(item));
            }
        }
    } else {
        for (const SelectionItem& item : asked) {
            const Json* entry = catalogue.find(item.id);
            if (entry == nullptr) {
                return usage_error(streams, kCommand, "no tweak \"" + item.id + "\" (see korvane list)");
            }
            if (auto problem = option_problem(*entry, item.option)) {
                return usage_error(streams, kCommand, item.id + ": " + *problem);
            }
        }
    }

    CoreSession core;
    const Reply system_info = core.call("get_system_info");
    const MachineFacts facts = system_info ? machine_facts(*system_info) : MachineFacts{};
    std::vector<Planned> plan;
    for (const SelectionItem& item : asked) {
        const Json& entry = *catalogue.find(item.id);
        if (auto reason = incompatibility(entry, facts)) {
            skipped.push_back({item.id, "not compatible with this PC: " + *reason});
            continue;
        }
        if (std::any_of(plan.begin(), plan.end(), [&item](const Planned& p) { return p.id == item.id; })) continue;
        plan.push_back({item.id, option_in_force(entry, item.option), resolve_definition(entry, item.option)});
    }
    put_first_ones_first(plan, catalogue);

    if (options.dry_run) return print_dry_run(streams, plan, skipped, options.json);
    if (plan.empty()) {
        if (options.json) {
            streams.out << json_line(Json{{"applied", Json::array()}, {"failed", Json::array()},
                                          {"skipped", skips_json(skipped)}, {"restore_point", nullptr}})
                        << "\n";
        } else {
            print_skips(streams, skipped);
            streams.out << "No compatible optimisations are selected for this PC.\n";
        }
        return kExitDone;
    }

    const bool make_restore = !options.no_restore_point && !restore_point_recorded();
    const bool is_elevated = elevated(core);
    if (!options.yes && !ask(streams, plan, restore_status(options.no_restore_point, restore_point_recorded(), is_elevated))) {
        streams.err << "Nothing was changed.\n";
        return kExitFailed;
    }

    ActivityLines log;
    Json restore_outcome = nullptr;
    if (make_restore) restore_outcome = make_restore_point(core, log, is_elevated);

    log.add("Applying " + std::to_string(plan.size()) + " tweaks…");
    Json items = Json::array();
    for (const Planned& item : plan) {
        Json batch_item{{"id", item.id}, {"def", item.def}};
        if (item.option) batch_item["option"] = *item.option;
        items.push_back(std::move(batch_item));
    }
    const Reply answer =
        run_batch_with_progress(core, streams, options.json, catalogue, "applying", "apply_tweaks_batch", std::move(items));

    // [id, error or null] per item; a failed call counts as every tweak failed with its text.
    BatchOutcomes pairs;
    if (answer && answer->is_array()) {
        pairs = batch_outcomes(*answer);
    } else {
        const std::string text = answer ? "unexpected answer: " + json_line(*answer) : answer.error();
        for (const Planned& item : plan) pairs.emplace_back(item.id, text);
    }

    Json applied = Json::array();
    Json failed = Json::array();
    for (const auto& [id, error] : pairs) {
        const std::string name = catalogue.name(id);
        if (!error) {
            log.add("✓ " + name);
            applied.push_back(id);
        } else {
            log.add("✗ " + name + ": Failed to apply");
            failed.push_back(Json{{"id", id}, {"error", *error}});
        }
    }
    log.add("Complete");
    const std::string log_error = log.save(core);

    if (options.json) {
        streams.out << json_line(Json{{"applied", applied}, {"failed", failed}, {"skipped", skips_json(skipped)},
                                      {"restore_point", restore_outcome}})
                    << "\n";
    } else {
        if (!restore_outcome.is_null()) streams.out << restore_outcome.get<std::string>() << "\n";
        for (const auto& [id, error] : pairs) {
            const std::string name = id == tweaks::kExplorerRestartId ? "Restart Explorer" : catalogue.name(id);
            if (!error) streams.out << "applied  " << id << "  " << name << "\n";
            else streams.out << "failed   " << id << "  " << name << ": " << *error << "\n";
        }
        print_skips(streams, skipped);
        streams.out << applied.size() << " applied, " << failed.size() << " failed";
        if (!skipped.empty()) streams.out << ", " << skipped.size() << " skipped";
        streams.out << "\n";
    }
    streams.out << std::flush;
    if (!log_error.empty()) streams.err << "korvane apply: the activity log was not saved: " << log_error << "\n";
    return failed.empty() ? kExitDone : kExitFailed;
}

}  // namespace korvane::app
