// The three runner forms against the PowerShell stand-in, on both hosts.
#include "core/powershell/runner.h"

#include <chrono>

#include "core/powershell/powershell_command.h"
#include <thread>

#include "tests/powershell/runner_fixture.h"

namespace korvane::powershell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kReplacement = "\xEF\xBF\xBD";

TEST_F(PowerShellRunnerTest, MainFormAnswersStandardOutputUntrimmedAndIgnoresStandardError) {
    // The hex bytes are a line break, a space and a line break. Since fake:stdout adds no break of
    // its own, the answer is "  first" plus those three bytes, and trimming at either end would
    // show.
    const auto output = run_script("fake:stdout=  first\nfake:stderr=warning\nfake:hex=0a200a", "t", 30);
    ASSERT_TRUE(output.ok()) << output.error();
    EXPECT_EQ(*output, "  first\n \n");

    const auto silent = run_script("# writes nothing", "t", 30);
    ASSERT_TRUE(silent.ok()) << silent.error();
    EXPECT_EQ(*silent, "");
}

TEST_F(PowerShellRunnerTest, MainFormWordsNonZeroExitWithSignedCodeAndRawStandardError) {
    struct Case {
        const char* script;
        const char* label;
        std::string error;
    };
    // The third row also writes "A" (hex 41) to standard output, which must not reach the error.
    // Its two leading spaces stay after the colon, and its FF byte becomes one replacement
    // character. The last row shows that brackets within a label are neither escaped nor removed.
    const Case cases[] = {
        {"fake:exit=1", "t", "[t] exit 1: "},
        {"fake:exit=-1", "t", "[t] exit -1: "},
        {"fake:stderr=  it broke \xFF\nfake:hex=41\nfake:exit=3", "tweak_id", "[tweak_id] exit 3:   it broke " + kReplacement},
        {"fake:exit=2", "[my tweak] (x)", "[[my tweak] (x)] exit 2: "},
    };
    for (const auto& c : cases) {
        const auto result = run_script(c.script, c.label, 30);
        ASSERT_FALSE(result.ok()) << c.script;
        EXPECT_EQ(result.error(), c.error);
    }
}

TEST_F(PowerShellRunnerTest, MainFormKillsPowerShellAtTheTimeOut) {
    const auto started = Clock::now();
    // The id line comes first so that it is acted on before the sleep. The limit is 1 s and the
    // sleep 5 s, so "late" could only be written by a script that outlived its limit.
    const auto result = run_script(pid_file_line() + "fake:sleep=5\nfake:stdout=late", "slow one [x]", 1);
    const auto elapsed = Clock::now() - started;

    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "[slow one [x]] timed out after 1 seconds");
    EXPECT_GE(elapsed, 1s);
    EXPECT_LT(elapsed, 4s);  // well before the script's own end: it was killed
    const unsigned long pid = recorded_pid();
    ASSERT_NE(pid, 0u);
    EXPECT_FALSE(process_is_running(pid));
}

TEST_F(PowerShellRunnerTest, MainFormCollectsAMegabyteWhole) {
    const auto output = run_script("fake:bytes=1048576\nfake:stdout=!", "big", 60);
    ASSERT_TRUE(output.ok()) << output.error();
    ASSERT_EQ(output->size(), 1048577u);
    EXPECT_EQ(output->find_first_not_of('x'), 1048576u);
}

TEST_F(PowerShellRunnerTest, MainFormReplacesInvalidUtf8) {
    // FF can never occur in UTF-8 and becomes one replacement character. E2 82 is the start of a
    // three-byte character cut off by the end of the output: the two bytes together become one
    // replacement, not two.
    const auto output = run_script("fake:hex=61ff62e282", "t", 30);
    ASSERT_TRUE(output.ok()) << output.error();
    EXPECT_EQ(*output, "a" + kReplacement + "b" + kReplacement);
}

TEST_F(PowerShellRunnerTest, ScriptArrivesByteForByte) {
    // These cases are hard to carry through a Windows command line, where a backslash is special
    // only before a quote. Trailing backslashes would otherwise escape the closing quote, and a
    // run of bare quotes would end the argument early. The first case adds a CR LF, a tab and
    // characters of two and four UTF-8 bytes.
    const std::string scripts[] = {
        "fake:echo-script\nWrite-Output \"a \\\"quoted\\\" word\" 'single' C:\\dir\\ x\\\\\"y\r\n\tcaf\xC3\xA9 \xF0\x9F\x8E\xAE",
        "fake:echo-script\nends with backslashes \\\\",
        "fake:echo-script\n\"\"\"",
        "fake:echo-script\nC:\\Windows\\",
    };
    for (const std::string& script : scripts) {
        const auto output = run_script(script, "t", 30);
        ASSERT_TRUE(output.ok()) << output.error();
        EXPECT_EQ(*output, with_prologue(script));
    }
}

TEST_F(PowerShellRunnerTest, EachFormPassesItsArgumentList) {
    ASSERT_TRUE(run_script("main script", "t", 30).ok());
    ASSERT_TRUE(run_script_unbounded("unbounded script").ok());
    EXPECT_FALSE(run_script_bounded("bounded script", 30s).has_value());  // writes nothing

    const auto runs = journal();
    // The entries are indexed below in the order of the calls, because each run appends one line.
    // The bounded run counts although it answered nothing.
    ASSERT_EQ(runs.size(), 3u);
    using Args = std::vector<std::string>;
    // Each script is preceded by the line that gives it the system's module folders alone
    // (Windows PowerShell puts the user's Documents module folder in front at its start, or takes
    // the user's own definition), and by the line that makes PowerShell write UTF-8.
    const std::string utf8 =
        "$env:PSModulePath = \"$env:ProgramFiles\\WindowsPowerShell\\Modules;"
        "$env:SystemRoot\\system32\\WindowsPowerShell\\v1.0\\Modules\"\n"
        "try { [Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false } catch { }\n";
    EXPECT_EQ(runs[0]["args"], (Args{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                                     utf8 + "main script"}));
    EXPECT_EQ(runs[1]["args"], (Args{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                                     utf8 + "unbounded script"}));
    // The bounded form passes no -ExecutionPolicy Bypass, unlike the other two, but its script
    // gets the same preceding lines.
    EXPECT_EQ(runs[2]["args"], (Args{"-NoProfile", "-NonInteractive", "-Command", utf8 + "bounded script"}));
}

// PowerShell writes redirected output in the console's OEM code page unless told otherwise; the
// stand-in does the same, so a name like José comes back whole only in UTF-8.
TEST_F(PowerShellRunnerTest, NonEnglishTextComesBackWholeInEveryForm) {
    const std::string jose = "C:\\Users\\Jos\xC3\xA9";
    // If the encoding line before the script were lost, the simulated host would write é as the
    // single byte 82 rather than C3 A9.
    const std::string script = "fake:console=" + jose;
    const auto main_form = run_script(script, "t", 30);
    ASSERT_TRUE(main_form.ok()) << main_form.error();
    EXPECT_EQ(*main_form, jose);
    EXPECT_EQ(run_script_bounded(script, 30s), jose);
    const auto unbounded = run_script_unbounded(script);
    ASSERT_TRUE(unbounded.ok()) << unbounded.error();
    EXPECT_EQ(unbounded->stdout_bytes, jose);  // no byte-order mark either
}

TEST_F(PowerShellRunnerTest, TimeOutEndsWhatTheScriptStartedToo) {
    const auto result = run_script(spawn_line(30) + "fake:sleep=30", "slow", 1);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "[slow] timed out after 1 seconds");
    const unsigned long child = spawned_pid();
    ASSERT_NE(child, 0u);
    // Whether the child survived is noted before it is ended, and checked only afterwards, so a
    // failure here does not leave the 30 s program running.
    const bool survived = still_running_after_grace(child);
    end_process(child);
    EXPECT_FALSE(survived) << "a process the script started outlived its time-out";
}

TEST_F(PowerShellRunnerTest, ExitIsAnsweredWhileAProgramTheScriptStartedHoldsItsOutput) {
    const auto started = Clock::now();
    // The started program inherits standard output and holds it open for 30 s, so waiting for the
    // end of the output would take that long. The 60 s limit is longer still, which keeps the
    // time-out from being what ends the wait.
    const auto output = run_script(spawn_line(30) + "fake:stdout=done", "t", 60);
    const auto elapsed = Clock::now() - started;
    const unsigned long child = spawned_pid();
    ASSERT_TRUE(output.ok()) << output.error();
    EXPECT_EQ(*output, "done");
    EXPECT_LT(elapsed, 15s);  // bounded by the drain after the exit, not the program's 30 s
    // A script that ended normally may have started a program on purpose: it keeps running.
    ASSERT_NE(child, 0u);
    EXPECT_TRUE(process_is_running(child));
    end_process(child);
}

TEST_F(PowerShellRunnerTest, UnboundedFormHandsOverTheRawOutcome) {
    // A non-zero exit is still an ok() outcome here, with the code inside it. The FF byte and the
    // CR LF arrive unchanged, where the main form would replace the first.
    const auto outcome = run_script_unbounded("fake:hex=ff0d0a\nfake:stderr=why\nfake:exit=-1");
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome->exit_code, -1);
    EXPECT_EQ(outcome->stdout_bytes, "\xFF\r\n");
    EXPECT_EQ(outcome->stderr_bytes, "why");
}

TEST_F(PowerShellRunnerTest, BoundedFormAnswersOnlyUsableTrimmedOutput) {
    // Bad UTF-8 discards the whole answer instead of being replaced as in the main form, even
    // though a usable "42" precedes it. The last row shows that standard error does not spoil an
    // answer and that inner spaces stay.
    const std::pair<std::string, std::optional<std::string>> table[] = {
        {"fake:hex=20203432200a", "42"},                         // "  42 \n"
        {"fake:hex=20090d0a", std::nullopt},                     // white space only
        {"fake:stdout=42\nfake:exit=1", std::nullopt},           // failed
        {"fake:stdout=42\nfake:hex=ff", std::nullopt},           // not UTF-8
        {"fake:stdout=caf\xC3\xA9 ok\nfake:stderr=noise", "caf\xC3\xA9 ok"},
    };
    for (const auto& [script, answer] : table) {
        EXPECT_EQ(run_script_bounded(script, 30s), answer) << script;
    }
}

TEST_F(PowerShellRunnerTest, BoundedFormGivesUpAtItsLimitAndEndsTheScript) {
    const auto started = Clock::now();
    const auto answer = run_script_bounded(pid_file_line() + "fake:sleep=5\nfake:stdout=late", 1s);
    const auto elapsed = Clock::now() - started;

    EXPECT_FALSE(answer.has_value());
    EXPECT_GE(elapsed, 1s);
    EXPECT_LT(elapsed, 4s);
    // The script would run until 5 s; it must be gone well before that.
    unsigned long pid = 0;
    while ((pid = recorded_pid()) == 0 && Clock::now() - started < 4s) std::this_thread::sleep_for(50ms);
    ASSERT_NE(pid, 0u);
    while (process_is_running(pid) && Clock::now() - started < 4s) std::this_thread::sleep_for(50ms);
    // Both waits stop 4 s after the start, before the script's 5 s sleep could finish, so a
    // process gone by now was ended and did not simply run out.
    EXPECT_FALSE(process_is_running(pid));
}

}  // namespace
}  // namespace korvane::powershell
