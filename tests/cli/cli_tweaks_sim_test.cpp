// The automation commands on a simulated machine: a selection applied from a file leaves the
// values, records and activity-log lines of the page's batch and exports back unchanged; a dry
// run changes nothing; bad files and bad arguments apply nothing; failures are named.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/catalogue_start.h"
#include "app/cli.h"
#include "core/activity_log/activity_log.h"
#include "services/tweak_workflow/restore_point_step.h"
#include "tests/support/sim_stand_in.h"
#include "tweaks/applied_state.h"
#include "tweaks/catalogue_in_use.h"
#include "tweaks/preview.h"
#include "tweaks/registry_writer.h"
#include "tweaks/selection_file.h"

namespace korvane::app {
namespace {

namespace reg = platform::registry;
using services::tweak_workflow::restore_point_recorded;
using tweaks::read_selection;
using tweaks::resolve_definition;
using tweaks::Selection;

// What one command line gave back. In these tests code 0 covers runs with skips, 1 a failed tweak
// or a declined question, and 2 bad arguments or a bad file.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

using RegistryDump = std::map<std::string, reg::Value>;

// Adds the values under a key to `dump`, then calls itself for each subkey. A colon marks where
// the value name starts, as in HKEY_CURRENT_USER\Control Panel\Mouse\:MouseSpeed, so a value and a
// subkey of the same name stay apart. A key that cannot be opened is passed over without an error.
void dump_key(reg::Hive hive, const std::string& subkey, RegistryDump& dump) {
    auto key = reg::Key::open(hive, subkey, reg::Access::Read);
    if (!key) return;
    const std::string prefix = std::string(reg::hive_full_name(hive)) + "\\" + subkey + "\\";
    if (auto values = key->values()) {
        for (const auto& value : *values) dump[prefix + ":" + value.name] = value.value;
    }
    if (auto names = key->subkey_names()) {
        // At the hive's root `subkey` is empty, and joining would give a path with a leading
        // backslash; the name alone is used there.
        for (const auto& name : *names) dump_key(hive, subkey.empty() ? name : subkey + "\\" + name, dump);
    }
}

class CliTweaksTest : public testing::SimStandInSandbox {
protected:
    // Describes an elevated PC with an AMD card before the catalogue is started. The card is what
    // makes `nvidia_telemetry` incompatible in the selection test, and the elevation is what lets
    // tweaks be recorded. An empty result from `start_catalogue` means that it started.
    void SetUp() override {
        SimStandInSandbox::SetUp();
        write_machine_json(R"({"elevated": true, "gpu_name": "AMD Radeon RX 7800 XT"})");
        ASSERT_EQ(start_catalogue(), std::nullopt);
    }

    // The catalogue the command line runs against: the built-in one.
    static const tweaks::Catalogue& builtin() { return tweaks::catalogue_in_use()->catalogue; }

    // Runs one command inside the test process. `input` is what the user would type; left empty, a
    // question meets end of input, which counts as a no, so tests that mean to change something
    // pass `--yes` or an answer.
    static Outcome run(std::vector<std::string> args, const std::string& input = "") {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        const int code = run_command_line(args, {in, out, err});
        return {code, out.str(), err.str()};
    }

    // Each call overwrites the same selection.json, so only the latest text is on disk. The stream
    // is a temporary that closes at the end of its statement, so the text is written out before
    // the path is returned.
    std::string write_file(const std::string& text) const {
        const auto path = sim_root() / "selection.json";
        std::ofstream(path, std::ios::trunc) << text;
        return path.string();
    }

    // Takes a snapshot of four hives in one map, so that two moments can be compared with a single
    // equality, names, types and data together.
    static RegistryDump registry() {
        RegistryDump dump;
        for (reg::Hive hive : {reg::Hive::LocalMachine, reg::Hive::CurrentUser, reg::Hive::Users, reg::Hive::ClassesRoot}) {
            dump_key(hive, "", dump);
        }
        return dump;
    }

    // The activity log's messages, oldest first, without their times.
    static std::vector<std::string> log_messages() {
        // The log is loaded newest first, so inserting each message at the front turns the order
        // round. The time is cut off after the first "] ": a line "[time] Complete" leaves
        // "Complete".
        std::vector<std::string> messages;
        for (const std::string& line : activity_log::load_log()) {
            const auto close = line.find("] ");
            EXPECT_TRUE(line.starts_with("[") && close != std::string::npos) << line;
            messages.insert(messages.begin(), line.substr(close + 2));
        }
        return messages;
    }

    // Every registry value of the resolved definition holds what `mode` would leave.
    static void expect_values_in_place(const std::string& id, const std::optional<std::string>& option,
                                       tweaks::PreviewMode mode) {
        // Apply needs the definition with the chosen option worked in, while Undo reads the
        // catalogue entry as it stands. The check then asks for a preview in the same mode: a
        // value reported as unchanged already holds what that mode would write, so no expected
        // data is repeated here.
        const Json entry = *builtin().find(id);
        const Json def = mode == tweaks::PreviewMode::Apply ? resolve_definition(entry, option) : entry;
        const auto read = tweaks::read_tweak_def(def);
        ASSERT_TRUE(read) << read.error();
        for (const auto& value : tweaks::preview_tweak(id, *read, {}, mode).values) {
            EXPECT_TRUE(value.unchanged) << id << " " << value.path << " " << value.name;
        }
    }

    // The simulated machine's own journal file, in which the text of scripts that ran can be
    // found. A file that does not exist reads as an empty string, so a before and after comparison
    // also works when nothing was written.
    std::string journal() const {
        std::ifstream in(sim_root() / "journal.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(CliTweaksTest, SelectionFileAppliesAsThePageBatchAndExportsBack) {
    // Five entries for three outcomes: one id is unknown, one needs other hardware, and three can
    // be applied, one of them with an option. The two skips do not make the command fail, so the
    // exit code stays 0.
    const std::string file = write_file(R"({
  "format": "korvane-selection", "version": 1,
  "tweaks": [
    {"id": "telemetry"},
    {"id": "no_such_tweak"},
    {"id": "nvidia_telemetry"},
    {"id": "mouse_acceleration"},
    {"id": "regional_language_preset", "option": "uk"}
  ]
})");
    const Outcome apply = run({"apply", "--from", file, "--yes"});
    EXPECT_EQ(apply.code, 0) << apply.out << apply.err;
    EXPECT_NE(apply.out.find("skipped  no_such_tweak: this Korvane's catalogue has no such tweak\n"), std::string::npos);
    EXPECT_NE(apply.out.find("skipped  nvidia_telemetry: not compatible with this PC: it needs an NVIDIA graphics card\n"),
              std::string::npos);
    EXPECT_NE(apply.out.find("3 applied, 0 failed, 2 skipped\n"), std::string::npos) << apply.out;

    expect_values_in_place("telemetry", std::nullopt, tweaks::PreviewMode::Apply);
    expect_values_in_place("mouse_acceleration", std::nullopt, tweaks::PreviewMode::Apply);
    // The ids come back in the order of the file, without the two skipped ones. The export below
    // depends on the same order.
    EXPECT_EQ(tweaks::applied_tweak_ids(),
              (std::vector<std::string>{"telemetry", "mouse_acceleration", "regional_language_preset"}));
    EXPECT_TRUE(tweaks::stale_tweak_ids({{"mouse_acceleration", 1}, {"regional_language_preset", 1}}).empty());
    // The chosen option's script ran, and Explorer was restarted once at the end of the batch.
    const std::string uk_script =
        resolve_definition(*builtin().find("regional_language_preset"), "uk")["apply_script"].get<std::string>();
    // Only the script's first line is looked for. A script without a line break works too: `find`
    // then gives npos and `substr` takes the whole text.
    EXPECT_NE(journal().find(uk_script.substr(0, uk_script.find('\n'))), std::string::npos);
    EXPECT_NE(uk_script, resolve_definition(*builtin().find("regional_language_preset"), "au")["apply_script"]);

    // The whole log is compared, which fixes the order: the restore point is made before the first
    // tweak, and the skipped entries leave no line.
    EXPECT_EQ(log_messages(), (std::vector<std::string>{"Creating restore point…", "✓ Restore point created",
                                                        "Applying 3 tweaks…", "✓ Disable Telemetry",
                                                        "✓ Fix Mouse Acceleration", "✓ Keyboard & Date Format",
                                                        "Complete"}));
    EXPECT_TRUE(restore_point_recorded());

    const auto exported_path = (sim_root() / "exported.json").string();
    const Outcome exported = run({"export", exported_path});
    EXPECT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.out, "Exported 3 tweaks to " + exported_path + "\n");
    std::ifstream in(exported_path);
    // The exported text goes back through the reader that `--from` files need to satisfy, so the
    // comparison is of selections and not of spacing or key order.
    const auto selection = read_selection(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_TRUE(selection);
    EXPECT_EQ(*selection, (Selection{{{"telemetry", std::nullopt},
                                      {"mouse_acceleration", std::nullopt},
                                      {"regional_language_preset", "uk"}}}));

    // A second batch makes no restore point.
    EXPECT_EQ(run({"apply", "mouse_acceleration", "--yes"}).code, 0);
    // The first batch left seven messages, at indexes 0 to 6, so index 7 is the first one of the
    // second batch. Had another restore point been made, "Creating restore point…" would stand
    // there.
    EXPECT_EQ(log_messages().at(7), "Applying 1 tweaks…");
}

TEST_F(CliTweaksTest, DryRunChangesNothingAndShowsEveryValue) {
    // Gives the mouse value the "0" the tweak would write, so the preview has an unchanged value
    // to show beside the absent telemetry one.
    ASSERT_TRUE(tweaks::set_registry_value("HKCU:\\Control Panel\\Mouse", "MouseSpeed", "0", "String"));
    const RegistryDump before = registry();
    // Proves that the snapshot really sees values. Two empty snapshots would also be equal, and
    // the comparison at the end would then show nothing.
    ASSERT_TRUE(before.contains("HKEY_CURRENT_USER\\Control Panel\\Mouse\\:MouseSpeed"));
    const std::string journal_before = journal();

    const Outcome text = run({"apply", "telemetry", "mouse_acceleration", "--dry-run"});
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find("telemetry  Disable Telemetry\n  runs a script: yes, needs admin: yes, restarts Explorer: "
                            "yes, needs a reboot: no\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("  HKLM:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\DataCollection \\ "
                            "AllowTelemetry [DWord]: absent -> \"0\"\n"),
              std::string::npos);
    EXPECT_NE(text.out.find("  HKCU:\\Control Panel\\Mouse \\ MouseSpeed [String]: \"0\" (REG_SZ) -> \"0\"  unchanged\n"),
              std::string::npos);
    EXPECT_NE(text.out.find("Dry run: nothing was changed.\n"), std::string::npos);

    // There is no `--yes` and no input here, yet the exit code is 0: a dry run does not wait for a
    // confirmation.
    const Outcome json = run({"apply", "telemetry", "--dry-run", "--json"});
    EXPECT_EQ(json.code, 0);
    const Json parsed = Json::parse(json.out);
    EXPECT_EQ(parsed["preview"][0]["values"].size(), (*builtin().find("telemetry"))["registry"].size());
    EXPECT_EQ(parsed["preview"][0]["name"], "Disable Telemetry");

    // Registry, script journal and activity log are checked separately, since a run could leave
    // the registry as it was and still start a script or write a log line.
    EXPECT_EQ(registry(), before);
    EXPECT_EQ(journal(), journal_before);
    EXPECT_TRUE(activity_log::load_log().empty());
}

TEST_F(CliTweaksTest, FileThatCannotBeReadAppliesNothing) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"{\n  \"format\": \"korvane-selection\",\n  \"version\": 1,\n  \"tweaks\": [{\"id\": \"telemetry\"},]\n}",
         ":4: syntax error while parsing value"},
        {R"({"format": "something-else", "version": 1, "tweaks": [{"id": "telemetry"}]})",
         ":1: not a selection file: \"format\" must be \"korvane-selection\""},
        {R"({"format": "korvane-selection", "version": 7, "tweaks": [{"id": "telemetry"}]})",
         ":1: version 7 is not supported; this Korvane reads version 1"},
    };
    for (const Case& c : cases) {
        const std::string file = write_file(c.text);
        const Outcome apply = run({"apply", "--from", file, "--yes"});
        EXPECT_EQ(apply.code, 2) << c.text;
        // Each message starts with a colon, so path and message together form "path:line: reason",
        // and the check also proves that the right file is named.
        EXPECT_NE(apply.err.find(file + c.message), std::string::npos) << apply.err;
        EXPECT_NE(apply.err.find("Nothing was applied."), std::string::npos);
        EXPECT_EQ(apply.out, "");
    }
    // A file that does not exist ends with the same exit code as one with bad contents, but the
    // reason is the system's own error text and there is no line number.
    const Outcome missing = run({"apply", "--from", (sim_root() / "absent.json").string(), "--yes"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("absent.json: the file cannot be read: The system cannot find the file specified. (os error 2)"),
              std::string::npos)
        << missing.err;
    EXPECT_TRUE(tweaks::applied_tweak_ids().empty());
    EXPECT_TRUE(activity_log::load_log().empty());
}

TEST_F(CliTweaksTest, BadOptionsInAFileAreNamedSkips) {
    const std::string file = write_file(R"({"format": "korvane-selection", "version": 1, "tweaks": [
        {"id": "telemetry", "option": "x"}, {"id": "regional_language_preset", "option": "fr"}]})");
    // A bad option drops its tweak; telemetry is not applied without the option instead. In a file
    // this is a skip with exit code 0, while the same mistake typed as an argument is a usage
    // error with exit code 2.
    const Outcome apply = run({"apply", "--from", file, "--yes"});
    EXPECT_EQ(apply.code, 0);
    EXPECT_EQ(apply.out,
              "skipped  telemetry: it has no options, so \"x\" cannot be chosen\n"
              "skipped  regional_language_preset: it has no option \"fr\" (its options: us, uk, au)\n"
              "No compatible optimisations are selected for this PC.\n");
    EXPECT_TRUE(tweaks::applied_tweak_ids().empty());
}

// Without administrator rights nothing can be recorded, so nothing is changed: each tweak fails by name.
TEST_F(CliTweaksTest, NotElevatedTweaksFailByName) {
    // Replaces the description written in `SetUp`. The card stays the same, so both tweaks are
    // still compatible and the missing rights are the only difference.
    write_machine_json(R"({"elevated": false, "gpu_name": "AMD Radeon RX 7800 XT"})");
    const Outcome apply = run({"apply", "telemetry", "mouse_acceleration", "--yes"});
    EXPECT_EQ(apply.code, 1);
    EXPECT_NE(apply.out.find("⚠ Restore point skipped — run Korvane as Administrator to enable this\n"), std::string::npos);
    // The failure is matched in two pieces because the text between them is not fixed here. The
    // second search starts at the tweak's own line, so an error printed further up cannot satisfy
    // it.
    for (const std::string line : {"failed   telemetry  Disable Telemetry: [telemetry] change journal: ",
                                   "failed   mouse_acceleration  Fix Mouse Acceleration: [mouse_acceleration] change journal: "}) {
        const auto failed = apply.out.find(line);
        ASSERT_NE(failed, std::string::npos) << apply.out;
        EXPECT_NE(apply.out.find("Access is denied. (os error 5)", failed), std::string::npos);
    }
    EXPECT_NE(apply.out.find("0 applied, 2 failed\n"), std::string::npos);
    EXPECT_TRUE(tweaks::applied_tweak_ids().empty());
    // The log keeps only the short "Failed to apply"; the cause goes to the output. The first
    // failure does not stop the batch: the second tweak is tried and "Complete" still follows.
    EXPECT_EQ(log_messages(), (std::vector<std::string>{"Creating restore point…",
                                                        "⚠ Restore point skipped — run Korvane as Administrator to enable this",
                                                        "Applying 2 tweaks…", "✗ Disable Telemetry: Failed to apply",
                                                        "✗ Fix Mouse Acceleration: Failed to apply", "Complete"}));
    // A skipped restore point must not count as made, or a later run with administrator rights
    // would go without one.
    EXPECT_FALSE(restore_point_recorded());
}

TEST_F(CliTweaksTest, UndoAllTakesBackWhatWasAppliedWithThePageLines) {
    // On the command line an option is joined to its id with "=". The preset comes second, which
    // is why `status` is read at index 1 below.
    ASSERT_EQ(run({"apply", "mouse_acceleration", "regional_language_preset=au", "--yes", "--no-restore-point"}).code, 0);
    EXPECT_EQ(tweaks::applied_options(), (std::map<std::string, std::string>{{"regional_language_preset", "au"}}));
    const Outcome status = run({"status", "--json"});
    EXPECT_EQ(Json::parse(status.out)["applied"][1], Json::parse(R"({"id": "regional_language_preset",
        "name": "Keyboard & Date Format", "option": "au"})"));

    const Outcome undo = run({"undo", "--all", "--yes"});
    EXPECT_EQ(undo.code, 0) << undo.out << undo.err;
    EXPECT_NE(undo.out.find("2 undone, 0 failed\n"), std::string::npos);
    // In Undo mode the preview finds nothing left to change, which shows that the values were put
    // back and not just the applied records removed.
    expect_values_in_place("mouse_acceleration", std::nullopt, tweaks::PreviewMode::Undo);
    EXPECT_TRUE(tweaks::applied_tweak_ids().empty());
    EXPECT_TRUE(tweaks::applied_options().empty());
    // The log runs on across both commands. The comparison is exact, down to the apply heading's
    // single "…" character and the undo heading's three separate dots.
    EXPECT_EQ(log_messages(), (std::vector<std::string>{"Going on without a restore point", "Applying 2 tweaks…",
                                                        "✓ Fix Mouse Acceleration",
                                                        "✓ Keyboard & Date Format", "Complete", "Undoing 2 tweaks...",
                                                        "Undone: Fix Mouse Acceleration",
                                                        "Undone: Keyboard & Date Format", "Undo complete"}));

    // A known tweak that is not applied is a skip and ends with 0, so undoing twice does no harm.
    // An id missing from the catalogue is a usage error instead.
    const Outcome again = run({"undo", "mouse_acceleration", "--yes"});
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out, "skipped  mouse_acceleration: it is not applied\nNothing to undo.\n");
}

TEST_F(CliTweaksTest, StaleTweaksAreListedApartAndLeftOutOfTheExport) {
    ASSERT_EQ(run({"apply", "mouse_acceleration", "sticky_keys", "--yes", "--no-restore-point"}).code, 0);
    // Removes only the recorded version of `sticky_keys` and leaves its applied record. That
    // mismatch is what makes it stale: no longer reported as applied, but not forgotten either.
    ASSERT_TRUE(tweaks::delete_registry_value(
        *tweaks::applied_key_path(tweaks::AppliedScope::User, tweaks::kAppliedVersionKeyName), "sticky_keys"));

    const Json list = Json::parse(run({"list", "--json"}).out);
    // Finds a row by id in the list parsed above. A missing id gives null, which equals neither
    // true nor false, so the checks below fail and do not pass by accident.
    const auto row = [&list](const std::string& id) {
        for (const Json& each : list) {
            if (each["id"] == id) return each;
        }
        return Json();
    };
    EXPECT_EQ(row("mouse_acceleration")["applied"], true);
    EXPECT_EQ(row("sticky_keys")["applied"], false);
    EXPECT_EQ(row("sticky_keys")["stale"], true);
    EXPECT_EQ(row("regional_language_preset")["options"], Json::parse(R"(["us", "uk", "au"])"));
    EXPECT_EQ(list.size(), builtin().offered_entries().size()) << "every entry but the hidden ones";

    const Outcome status = run({"status"});
    EXPECT_NE(status.out.find("Stale: applied under an older definition, apply again to update (1):\n  sticky_keys"),
              std::string::npos)
        << status.out;
    // With "-" the selection goes to standard output. The whole output is parsed, so the command
    // cannot print a summary line there as it does when it exports to a file.
    const Outcome exported = run({"export", "-"});
    EXPECT_EQ(*read_selection(exported.out), (Selection{{{"mouse_acceleration", std::nullopt}}}));
}

TEST_F(CliTweaksTest, AsksBeforeChangingAnythingWithoutYes) {
    // The question and the refusal go to standard error, which leaves standard output for results.
    // A no ends with 1, apart from the 2 of a usage error.
    const Outcome declined = run({"apply", "mouse_acceleration"}, "n\n");
    EXPECT_EQ(declined.code, 1);
    EXPECT_NE(declined.err.find("Apply this tweak? [y/N] "), std::string::npos);
    EXPECT_NE(declined.err.find("Nothing was changed."), std::string::npos);
    EXPECT_TRUE(tweaks::applied_tweak_ids().empty());
    EXPECT_EQ(run({"apply", "mouse_acceleration"}, "").code, 1);  // end of input is a no
    EXPECT_TRUE(tweaks::applied_tweak_ids().empty());

    // The answer is a whole word with a capital letter, so neither the short "y" nor lower case is
    // required. The refused undo after it must leave the applied record alone.
    EXPECT_EQ(run({"apply", "mouse_acceleration"}, "Yes\n").code, 0);
    EXPECT_EQ(tweaks::applied_tweak_ids(), std::vector<std::string>{"mouse_acceleration"});
    EXPECT_EQ(run({"undo", "mouse_acceleration"}, "no\n").code, 1);
    EXPECT_EQ(tweaks::applied_tweak_ids(), std::vector<std::string>{"mouse_acceleration"});
}

TEST_F(CliTweaksTest, UsageErrorsExitTwoAndChangeNothing) {
    // Covers missing arguments, unknown ids, wrong options, ids mixed with `--from` or `--all`, an
    // option without its value, unknown flags and surplus arguments. The first word of each row is
    // the command, which the loop uses to look for that command's own usage line.
    const std::vector<std::vector<std::string>> cases = {
        {"apply"},
        {"apply", "--yes"},
        {"apply", "no_such_tweak", "--yes"},
        {"apply", "regional_language_preset=fr", "--yes"},
        {"apply", "telemetry=x", "--yes"},
        {"apply", "telemetry", "--from", "x.json"},
        {"apply", "--from"},
        {"apply", "telemetry", "--force"},
        {"undo"},
        {"undo", "--all", "telemetry"},
        {"undo", "no_such_tweak"},
        {"export"},
        {"export", "a.json", "b.json"},
        {"list", "extra"},
        {"status", "--yes"},
    };
    for (const auto& args : cases) {
        // Some rows have no `--yes`, and the input is empty. Exit code 2 and not 1 shows that the
        // arguments are refused before a question is asked.
        const Outcome result = run(args);
        EXPECT_EQ(result.code, 2) << args.back();
        EXPECT_NE(result.err.find("usage: korvane " + args.front()), std::string::npos) << result.err;
    }
    EXPECT_TRUE(tweaks::applied_tweak_ids().empty());
}

TEST_F(CliTweaksTest, EveryCommandHasHelpWithAnExample) {
    const Outcome overall = run({"--help"});
    // The same names are looked for in the overall help and then asked for their own, so a command
    // cannot be in one and absent from the other. Help is a result: it goes to standard output
    // with exit code 0.
    for (const char* command : {"list", "status", "apply", "undo", "export"}) {
        EXPECT_NE(overall.out.find(std::string("  korvane ") + command), std::string::npos) << command;
        const Outcome help = run({command, "--help"});
        EXPECT_EQ(help.code, 0);
        EXPECT_TRUE(help.out.starts_with(std::string("usage: korvane ") + command)) << help.out;
        EXPECT_NE(help.out.find("Example"), std::string::npos) << command;
    }
}

// The real program: exit status, results on standard output and JSON progress on standard error.
TEST_F(CliTweaksTest, ProgramPrintsJsonResultsAndProgressLines) {
    const auto err_file = sim_root() / "stderr.txt";
    // A pipe from `popen` carries standard output only, so the shell sends standard error to a
    // file. Results and progress can then be parsed separately.
    FILE* pipe = popen((std::string(KORVANE_EXE) + " apply mouse_acceleration sticky_keys --yes --json 2>'" +
                        err_file.string() + "'")
                           .c_str(),
                       "r");
    std::string out;
    // The pipe is read to its end before it is closed. A program with more output than the pipe
    // holds would otherwise block or be cut off.
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    // `pclose` waits for the program to end, so stderr.txt is complete when it is opened below.
    EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0);
    EXPECT_EQ(Json::parse(out), Json::parse(R"({"applied": ["mouse_acceleration", "sticky_keys"], "failed": [],
        "skipped": [], "restore_point": {"status": "made", "reason": null}})"));
    std::ifstream err(err_file);
    std::vector<Json> events;
    // Each line must be a JSON document by itself; `parse` throws on any other text, such as a
    // plain warning among the events.
    for (std::string line; std::getline(err, line);) events.push_back(Json::parse(line));
    // Stops the test before `events[3]` could be read out of range. The index counts from 0, so 1
    // with a total of 2 is the last tweak, and its "done" is the final event.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[3], Json::parse(R"({"event": "tweak-progress", "payload": {"id": "sticky_keys", "index": 1,
        "total": 2, "status": "done", "error": null}})"));
}

}  // namespace
}  // namespace korvane::app
