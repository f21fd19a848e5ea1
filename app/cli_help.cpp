// No OS code: help of the automation commands.
#include "app/cli_help.h"

namespace korvane::app {
namespace {

// Keeps the help of the automation commands in one constant table and builds three outputs from
// it: the usage line that follows an error, the full help of one command, and the summary for the
// program-wide help. Lookups of a single command go through find_help, which needs the exact name,
// while the summary walks the table itself. Commands such as export offer their arguments to
// printed_command_help before they parse them, and stop when it answers true.
struct CommandHelp {
    // The key of find_help, so it must equal the name the command's code passes, such as "list".
    // With a duplicate name only the first row would be found, though the summary would print
    // both.
    std::string_view name;
    // Holds no newline, because the usage line and the summary each add their own line ends.
    std::string_view usage;    // after "usage: "
    std::string_view summary;  // one line for korvane --help
    // Printed as it stands, so it brings its own line breaks and must end with one; without it,
    // the next output would continue the last line.
    std::string_view details;
};

// The row order is the order of the summary. Adjacent literals join with nothing between them,
// hence the explicit \n at the end of each line of details. These texts state JSON keys and exit
// codes that other code produces: the keys given for status, for example, are those run_status
// writes, so a change there needs the same change here.
constexpr CommandHelp kHelp[] = {
    {"list", "korvane list [--json]", "every tweak of the catalogue in use with its category, risk and state",
     "Lists every tweak of the catalogue in use, in catalogue order, with its category, risk and\n"
     "state: applied, stale (applied under an older definition; apply it again to update it) or\n"
     "not applied; and \"changed back\" under DRIFT when an applied tweak's registry values no longer\n"
     "hold what it set (a Windows update, another program or the user changed them).\n"
     "\n"
     "  --json    one JSON array of {\"id\", \"name\", \"category\", \"risk\", \"applied\", \"stale\",\n"
     "            \"drifted\", \"options\"}\n"
     "\n"
     "Example:\n"
     "  korvane list --json\n"},
    {"status", "korvane status [--json]", "what is applied, stale or changed back, and the restore point",
     "Shows the tweaks recorded as applied: current ones (with the option applied), those whose\n"
     "values were changed back behind Korvane's back (each value as set and as it is now), stale ones,\n"
     "deprecated ones that the application undoes at its next start, and ids this catalogue does not\n"
     "know; and whether a restore point was made before a batch.\n"
     "\n"
     "  --json    one JSON object {\"applied\", \"stale\", \"drifted\", \"deprecated\", \"unknown\",\n"
     "            \"restore_point_recorded\"}; a \"drifted\" row also has \"values\": [{\"path\",\n"
     "            \"name\", \"expected\", \"expectedType\", \"current\", \"currentType\"}]\n"
     "\n"
     "Example:\n"
     "  korvane status\n"},
    {"apply", "korvane apply <id>[=<option>]... | --from FILE [--dry-run] [--yes] [--no-restore-point] [--json]",
     "apply tweaks by id or from a selection file, as the Optimiser's batch does",
     "Applies the named tweaks, or those of a selection file (\"-\" reads standard input), as one batch\n"
     "in the order given (tweaks that must go first, first). A tweak with options takes the one named\n"
     "after \"=\" or in the file, else its first. Tweaks that are not compatible with this PC, and ids\n"
     "or options of a file that this catalogue does not know, are skipped and named. Before the first\n"
     "batch a System Restore point is made when Korvane runs as administrator; when Windows makes\n"
     "none, it asks whether to go on without one (--yes goes on). The activity log gets the same lines\n"
     "as a batch from the window.\n"
     "\n"
     "  --from FILE          the tweaks of a selection file\n"
     "  --dry-run            change nothing: show each registry value as it is and as it would be,\n"
     "                       and whether the tweak runs a script, needs admin, restarts Explorer or\n"
     "                       needs a reboot\n"
     "  --yes, -y            do not ask before applying, nor before going on without a restore point\n"
     "  --no-restore-point   do not make a restore point first\n"
     "  --json               results as one JSON object, progress as JSON lines on standard error\n"
     "\n"
     "Exit status: 0 every tweak applied (or nothing to do), 1 some failed (each is named) or the\n"
     "question was not answered yes, 2 a usage error, an unknown id or option on the command line or\n"
     "a selection file that cannot be read.\n"
     "\n"
     "Examples:\n"
     "  korvane apply telemetry regional_language_preset=uk --yes\n"
     "  korvane apply --from office.korvane.json --dry-run\n"},
    {"undo", "korvane undo <id>... | --all [--yes] [--json]", "undo applied tweaks by id, or all of them",
     "Undoes the named applied tweaks, or with --all every applied tweak that can be undone one by one\n"
     "(as Undo All on the Recovery screen), as one batch. Tweaks that are not applied, and those that\n"
     "only System Restore takes back, are skipped and named.\n"
     "\n"
     "  --all       every applied tweak that can be undone\n"
     "  --yes, -y   do not ask before undoing\n"
     "  --json      results as one JSON object, progress as JSON lines on standard error\n"
     "\n"
     "Exit status: 0 every tweak undone (or nothing to do), 1 some failed or the question was not\n"
     "answered yes, 2 a usage error or an unknown id.\n"
     "\n"
     "Example:\n"
     "  korvane undo --all --yes\n"},
    {"export", "korvane export FILE", "write the applied tweaks and their options as a selection file",
     "Writes the applied tweaks (as the window shows them) and their options to FILE as a selection\n"
     "file (\"-\" writes to standard output), for `korvane apply --from FILE` on this or another PC.\n"
     "\n"
     "Selection file:\n"
     "  {\"format\": \"korvane-selection\", \"version\": 1,\n"
     "   \"tweaks\": [{\"id\": \"telemetry\"}, {\"id\": \"regional_language_preset\", \"option\": \"uk\"}]}\n"
     "\n"
     "Example:\n"
     "  korvane export office.korvane.json\n"},
};

// Compares whole names with case, so "List" finds nothing. The pointer leads into the constant
// table and stays valid for the whole run; null means there is no such row, and both callers test
// for it.
const CommandHelp* find_help(std::string_view command) {
    for (const CommandHelp& help : kHelp) {
        if (help.name == command) return &help;
    }
    return nullptr;
}

}  // namespace

std::string command_usage_line(std::string_view command) {
    const CommandHelp* help = find_help(command);
    // An unknown command gives an empty string, which a caller can print without a test of its
    // own. "export" gives "usage: korvane export FILE" and a newline. The view becomes a
    // std::string first because a literal and a string_view cannot be joined with +.
    return help == nullptr ? std::string() : "usage: " + std::string(help->usage) + "\n";
}

void print_command_help(std::ostream& out, std::string_view command) {
    const CommandHelp* help = find_help(command);
    // Tested before the first output, so an unknown command leaves the stream untouched instead of
    // holding a bare "usage: ".
    if (help == nullptr) return;
    out << "usage: " << help->usage << "\n\n" << help->details;
}

void print_automation_summary(std::ostream& out) {
    for (const CommandHelp& help : kHelp) {
        // The summary goes on a second, deeply indented line, since a usage text as long as that
        // of apply leaves no room beside it.
        out << "  " << help.usage << "\n"
            << "                           " << help.summary << "\n";
    }
}

// Compares the whole argument with case: "-H" and "--help=apply" are not requests for help.
bool is_help_argument(std::string_view argument) {
    return argument == "--help" || argument == "-h" || argument == "/?";
}

// Only the first argument counts: `list --help` prints the help, but in `list --json --help` the
// last word reaches json_flag_only, which refuses it as unknown. True means the command is
// finished; open_report and run_export then end with kExitDone.
bool printed_command_help(const std::vector<std::string>& args, std::ostream& out, std::string_view command) {
    // The empty test must come first, as front() on an empty vector is undefined.
    if (args.empty() || !is_help_argument(args.front())) return false;
    print_command_help(out, command);
    return true;
}

}  // namespace korvane::app
