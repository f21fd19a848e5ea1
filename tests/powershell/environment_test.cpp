// What PowerShell sees of the elevated core's environment: nothing. Variables a user's program
// could have planted (a module path into the user's Documents, anything else) never reach it.
#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "core/powershell/runner.h"
#include "tests/powershell/runner_fixture.h"

namespace korvane::powershell {
namespace {

std::map<std::string, std::string> variables_of(const std::string& lines) {
    std::map<std::string, std::string> variables;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        // A sign at position 0 has no name before it, as in the per-drive entries Windows keeps
        // ("=C:=C:\dir"), so such lines are skipped.
        if (const auto equals = line.find('='); equals != std::string::npos && equals > 0) {
            variables[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return variables;
}

class PowerShellEnvironmentTest : public PowerShellRunnerTest {
protected:
    void TearDown() override {
        for (const char* name : {"PSModulePath", "PLANTED_BY_USER",
                                 "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "__PSLockDownPolicy"}) {
            // The fixture takes an empty value as removal; otherwise the planted values would stay
            // in this process for later tests.
            set_environment(name, "");
        }
        PowerShellRunnerTest::TearDown();
    }
};

TEST_F(PowerShellEnvironmentTest, PlantedVariablesNeverReachPowerShell) {
    const std::string planted_modules = "C:\\Users\\Me\\Documents\\WindowsPowerShell\\Modules";
    set_environment("PSModulePath", planted_modules);
    set_environment("PLANTED_BY_USER", "1");
    set_environment("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "C:\\Users\\Me\\Downloads");
    set_environment("__PSLockDownPolicy", "0");

    const auto output = run_script("fake:env", "env", 30);
    ASSERT_TRUE(output.ok()) << output.error();
    const auto variables = variables_of(*output);
    // Counts names instead of comparing values, so a variable passed on with an empty value fails
    // too.
    for (const char* name : {"PLANTED_BY_USER", "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "__PSLockDownPolicy"}) {
        EXPECT_EQ(variables.count(name), 0u) << name;
    }
    // Has to stop the test here, because at() below throws when the name is absent.
    ASSERT_EQ(variables.count("PSModulePath"), 1u) << *output;
    const std::string& modules = variables.at("PSModulePath");
    EXPECT_EQ(modules.find("Documents"), std::string::npos) << modules;
    // The system's two module folders and no more.
    EXPECT_EQ(std::count(modules.begin(), modules.end(), ';'), 1) << modules;
    // The simulated host joins its paths with slashes, so both spellings pass; in either, the
    // system folder comes last.
    EXPECT_TRUE(modules.ends_with("system32\\WindowsPowerShell\\v1.0\\Modules") ||
                modules.ends_with("system32/WindowsPowerShell/v1.0/Modules"))
        << modules;
    // Guards against clearing too much: only presence is checked here, not the values.
    for (const char* name : {"SystemRoot", "windir", "ComSpec", "PATHEXT", "ProgramData", "ProgramFiles", "TEMP",
                             "TMP", "USERPROFILE", "APPDATA", "LOCALAPPDATA", "NUMBER_OF_PROCESSORS", "OS"}) {
        EXPECT_EQ(variables.count(name), 1u) << name;
    }
}

}  // namespace
}  // namespace korvane::powershell
