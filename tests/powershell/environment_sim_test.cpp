// The simulated host's own PowerShell stand-in records the environment each run starts with:
// the elevated core's environment, planted variables included, never reaches it.
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "core/powershell/runner.h"
#include "platform/sim/sim_root.h"
#include "tests/support/fake_powershell.h"
#include "tests/support/sim_stand_in.h"

namespace korvane::powershell {
namespace {

class StandInEnvironmentTest : public testing::SimStandInSandbox {
protected:
    void TearDown() override {
        for (const char* name : {"PSModulePath", "PLANTED_BY_USER"}) testing::unset_environment(name);
        // Empty until the test body has read PATH, so a test that stops earlier leaves PATH alone.
        if (!saved_path_.empty()) testing::set_environment("PATH", saved_path_);
        testing::SimStandInSandbox::TearDown();
    }

    // Splits at the first equals sign, so "A=b=c" gives A the value "b=c"; a log that cannot be
    // opened gives an empty map.
    std::map<std::string, std::string> recorded_environment() const {
        std::map<std::string, std::string> variables;
        std::ifstream in(sim_root() / "powershell-env.log", std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (const auto equals = line.find('='); equals != std::string::npos) {
                variables[line.substr(0, equals)] = line.substr(equals + 1);
            }
        }
        return variables;
    }

    std::string saved_path_;
};

TEST_F(StandInEnvironmentTest, NoModulePathInTheUsersProfileAndNoPlantedVariable) {
    const std::string profile = platform::sim::profile_folder().string();
    const std::string documents_modules = profile + "/Documents/WindowsPowerShell/Modules";
    testing::set_environment("PSModulePath", documents_modules);
    testing::set_environment("PLANTED_BY_USER", "1");
    if (const char* path = std::getenv("PATH")) saved_path_ = path;
    testing::set_environment("PATH", profile + "/bin:" + saved_path_);

    const auto ran = run_script("Set-ItemProperty -Path 'HKCU:\\Software\\X' -Name Y -Value 1", "tweak", 30);
    ASSERT_TRUE(ran.ok()) << ran.error();

    const auto variables = recorded_environment();
    // Without this stop, a missing log would let the absence checks below pass on nothing.
    ASSERT_FALSE(variables.empty());
    EXPECT_EQ(variables.count("PLANTED_BY_USER"), 0u);
    const std::string root = sim_root().string();
    EXPECT_EQ(variables.at("PSModulePath"), root + "/Program Files/WindowsPowerShell/Modules;" + root +
                                                "/Windows/system32/WindowsPowerShell/v1.0/Modules");
    // Looks through every value, so a planted folder passed on under another name is caught too.
    // The profile path alone is no failure, since USERPROFILE rightly holds it.
    for (const auto& [name, value] : variables) {
        EXPECT_EQ(value.find(profile + "/Documents"), std::string::npos) << name << "=" << value;
        EXPECT_EQ(value.find(profile + "/bin"), std::string::npos) << name << "=" << value;
    }
    EXPECT_EQ(variables.at("USERPROFILE"), profile);
    EXPECT_EQ(variables.at("KORVANE_SIM_ROOT"), root);
}

}  // namespace
}  // namespace korvane::powershell
