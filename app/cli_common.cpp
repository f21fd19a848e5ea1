// No OS code: helpers shared by the automation commands.
#include "app/cli_common.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/cli_help.h"
#include "app/cli_session.h"
#include "core/bridge/json_reader.h"

namespace korvane::app {
namespace {

// Gives the automation commands their common ground: usage errors, the yes or no question, file
// output, and core replies turned into typed results. A command reads the catalogue through
// catalogue_from_core first, then lends it to the functions that look up entries or show progress.
// Nothing is kept between calls; the session, streams and catalogue belong to the caller. Ids that
// are not text and result pairs of the wrong shape are passed over and do not fail the command.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

int usage_error(Streams streams, std::string_view command, const std::string& text) {
    streams.err << "korvane " << command << ": " << text << "\n" << command_usage_line(command)
                << "Run \"korvane " << command << " --help\" for more.\n";
    return kExitUsage;
}

// Only "y" or "yes", in upper or lower case, agrees. An empty line and the end of the input both
// mean no, so a run with closed input changes nothing by default.
bool confirmed(Streams streams, const std::string& question) {
    streams.err << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(streams.in, answer)) {
        streams.err << "\n";
        return false;
    }
    while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
    // Only trailing blanks are gone by now, so " y" with a leading space still means no.
    answer = lower(answer);
    return answer == "y" || answer == "yes";
}

// JSON is tested first: a terminal gets JSON lines as well, not a bar, when they are asked for.
ProgressStyle progress_style(Streams streams, bool json) {
    if (json) return ProgressStyle::JsonLines;
    return streams.err_is_terminal ? ProgressStyle::Bar : ProgressStyle::Lines;
}

// Names on the command line are UTF-8; the path type takes them as such on both hosts.
std::filesystem::path command_line_path(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::optional<Catalogue> catalogue_from_core(CoreSession& core, std::ostream& err, std::string_view command) {
    const Reply answer = core.call("get_catalogue");
    // A failed call also gives null here, so the one test below catches a failure, a missing
    // member and a wrong type; the message then tells the first from the other two.
    const Json* entries = answer ? bridge::find_member(*answer, "tweaks") : nullptr;
    if (entries == nullptr || !entries->is_object()) {
        err << "korvane " << command << ": " << (answer ? std::string("the core answered no catalogue") : answer.error())
            << "\n";
        return std::nullopt;
    }
    return Catalogue(*entries);
}

Result<void, std::string> write_named_file(const std::string& name, const std::string& text, std::ostream& out) {
    if (name == "-") {
        out << text << std::flush;
        return {};
    }
    // Binary mode keeps Windows from turning "\n" into "\r\n", and trunc replaces what an existing
    // file held.
    std::ofstream file(command_line_path(name), std::ios::binary | std::ios::trunc);
    if (!file) return fail(name + ": cannot create the file");
    file << text;
    // Written text may still sit in the buffer. Flushing before the test brings out an error such
    // as a full disk, which the destructor would not report.
    file.flush();
    if (!file) return fail(name + ": cannot write the file");
    return {};
}

bool AppliedState::is_recorded(const std::string& id) const {
    return std::find(recorded.begin(), recorded.end(), id) != recorded.end();
}

// A recorded id alone is not enough: one that is stale, deprecated for restore or unknown to the
// catalogue is shown as not applied.
bool AppliedState::shown_applied(const Catalogue& catalogue, const std::string& id) const {
    const Json* entry = catalogue.find(id);
    return entry != nullptr && is_recorded(id) && !stale.contains(id) && !tweaks::deprecated_for_restore(*entry);
}

// Asks for the recorded ids, then asks which of them are stale. Either call failing fails the
// whole read, so callers get no half-filled state.
Result<AppliedState, std::string> read_applied_state(CoreSession& core, const Catalogue& catalogue) {
    const Reply applied = core.call("get_applied_tweaks");
    if (!applied) return fail(applied.error());
    AppliedState state;
    Json versioned = Json::array();
    for (const Json& id : *applied) {
        if (!id.is_string()) continue;
        // Stored before the catalogue lookup, so an id the catalogue does not know stays in
        // recorded.
        state.recorded.push_back(id.get<std::string>());
        const Json* entry = catalogue.find(state.recorded.back());
        if (entry == nullptr || tweaks::deprecated_for_restore(*entry)) continue;
        // Entries whose definition version is 0 are left out of the question about stale ones; if
        // no others remain, the second call is not made.
        if (tweaks::definition_version_of(*entry) > 0) versioned.push_back(Json{{"id", state.recorded.back()}});
    }
    if (!versioned.empty()) {
        const Reply stale = core.call("get_stale_tweaks", Json{{"items", std::move(versioned)}});
        if (!stale) return fail(stale.error());
        for (const Json& id : *stale) {
            if (id.is_string()) state.stale.insert(id.get<std::string>());
        }
    }
    return state;
}

Reply run_batch_with_progress(CoreSession& core, Streams streams, bool json, const Catalogue& catalogue,
                              const char* verb, const std::string& command, Json args) {
    // The handler refers to this local, so it is taken off again before the function returns.
    // finish comes after that, when no further event can reach the report.
    ProgressReport progress(streams.err, progress_style(streams, json), catalogue, verb);
    core.follow_progress([&progress](const Json& payload) { progress.event(payload); });
    Reply answer = core.call(command, std::move(args));
    core.follow_progress(nullptr);
    progress.finish();
    return answer;
}

BatchOutcomes batch_outcomes(const Json& answer) {
    BatchOutcomes pairs;
    const Json* results = bridge::find_member(answer, "results");
    if (results == nullptr || !results->is_array()) return pairs;
    for (const Json& pair : *results) {
        // A result is a pair of id and error: ["a", null] means applied, ["a", "denied"] failed
        // with that text.
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string()) continue;
        pairs.emplace_back(pair[0].get<std::string>(),
                           pair[1].is_string() ? std::optional(pair[1].get<std::string>()) : std::nullopt);
    }
    return pairs;
}

void print_skips(Streams streams, const Json& answer) {
    const Json* skipped = bridge::find_member(answer, "skipped");
    if (skipped == nullptr || !skipped->is_array()) return;
    for (const Json& skip : *skipped) {
        streams.out << "skipped  " << tweaks::entry_text(skip, "id") << ": " << tweaks::entry_text(skip, "reason") << "\n";
    }
}

// An indent of -1 keeps the value on one line. Invalid UTF-8 is replaced, where the strict default
// would throw, so stray bytes in an error text do not cost the whole reply.
std::string json_line(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace korvane::app
