// No OS code: what the automation commands of the command line share: their streams and exit
// codes, the question before a change, files named on the command line, and the applied state
// as the page sees it.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/cli_progress.h"
#include "core/bridge/json.h"
#include "tweaks/catalogue.h"
#include "platform/result.h"

namespace korvane::app {

class CoreSession;
using tweaks::Catalogue;

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Prints "korvane <command>: <text>" and the command's usage line on standard error; answers 2.
int usage_error(Streams streams, std::string_view command, const std::string& text);

// Asks `question` + " [y/N] " on standard error and reads one line of standard input; only "y"
// or "yes" (any case) is a yes. End of input is a no.
bool confirmed(Streams streams, const std::string& question);

ProgressStyle progress_style(Streams streams, bool json);

// A file name given on the command line (UTF-8) as a path.
std::filesystem::path command_line_path(const std::string& name);

// The catalogue in use, as the core answers get_catalogue (hidden entries left out); or nothing,
// having written "korvane <command>: <reason>" to `err`.
std::optional<Catalogue> catalogue_from_core(CoreSession& core, std::ostream& err, std::string_view command);
// Writes the whole file, "-" being standard output.
Result<void, std::string> write_named_file(const std::string& name, const std::string& text, std::ostream& out);

// The tweaks the core records as applied, split as the page's launch scan splits them.
struct AppliedState {
    std::vector<std::string> recorded;  // in the core's order
    std::set<std::string> stale;        // applied under an older definition version
    // Applied, in the catalogue, neither stale nor a deprecated entry the page restores at its
    // start: what the page shows as applied.
    bool shown_applied(const Catalogue& catalogue, const std::string& id) const;
    bool is_recorded(const std::string& id) const;
};

// Answers the core's failure text when a read fails.
Result<AppliedState, std::string> read_applied_state(CoreSession& core, const Catalogue& catalogue);

// A batch command ("apply_tweaks_batch" / "undo_tweaks_batch") run through the core with `args`,
// its progress shown on standard error under `verb`; answers the core's reply as it came.
Reply run_batch_with_progress(CoreSession& core, Streams streams, bool json, const Catalogue& catalogue,
                              const char* verb, const std::string& command, Json args);

// The [id, error or null] pairs of a batch answer's "results"; malformed pairs are left out.
using BatchOutcomes = std::vector<std::pair<std::string, std::optional<std::string>>>;
BatchOutcomes batch_outcomes(const Json& answer);

// The "skipped" list of a batch answer: "skipped  ID: reason" lines.
void print_skips(Streams streams, const Json& answer);

// For JSON output: one line, invalid UTF-8 replaced.
std::string json_line(const Json& value);

}  // namespace korvane::app
