#include "tests/support/fake_powershell.h"

#include <cstdlib>
#include <fstream>
#include <random>

namespace korvane::testing {

void set_environment(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

void unset_environment(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
}

FakePowerShell::FakePowerShell() {
    std::random_device device;
    journal_ = std::filesystem::temp_directory_path() /
               ("korvane-ps-journal-" + std::to_string(device()) + std::to_string(device()) + ".jsonl");
    set_environment("KORVANE_FAKE_PS_JOURNAL", journal_.string());
#ifdef KORVANE_SIMULATED_HOST
    // On Windows the stand-in is found as powershell.exe beside the test program.
    set_environment("KORVANE_SIM_POWERSHELL", KORVANE_FAKE_POWERSHELL);
#endif
}

FakePowerShell::~FakePowerShell() {
    std::error_code ignored;
    std::filesystem::remove(journal_, ignored);
    unset_environment("KORVANE_FAKE_PS_JOURNAL");
}

std::vector<Json> FakePowerShell::runs() const {
    std::vector<Json> runs;
    std::ifstream in(journal_, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) runs.push_back(Json::parse(line));
    }
    return runs;
}

std::vector<std::string> FakePowerShell::scripts() const {
    std::vector<std::string> scripts;
    for (const Json& run : runs()) scripts.push_back(run.at("script").get<std::string>());
    return scripts;
}

}  // namespace korvane::testing
