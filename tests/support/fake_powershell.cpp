#include "tests/support/fake_powershell.h"

#include <cstdlib>
#include <fstream>
#include <random>

#include "core/powershell/powershell_command.h"
#include "platform/process.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace korvane::testing {

std::string fake_powershell_path() {
#ifdef _WIN32
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return (std::filesystem::path(std::wstring(self, length)).parent_path() / "powershell.exe").string();
#else
    return KORVANE_FAKE_POWERSHELL;
#endif
}

void set_environment(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

void unset_environment(const char* name) {
#ifdef _WIN32
    // In the Windows C runtime, an empty value removes the variable.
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
    set_environment("KORVANE_SIM_POWERSHELL", KORVANE_FAKE_POWERSHELL);
#else
    platform::override_powershell_path(fake_powershell_path());
#endif
}

FakePowerShell::~FakePowerShell() {
    std::error_code ignored;
    // The error_code form does not throw on a failed removal, which matters in a destructor.
    std::filesystem::remove(journal_, ignored);
    unset_environment("KORVANE_FAKE_PS_JOURNAL");
#ifndef KORVANE_SIMULATED_HOST
    platform::override_powershell_path(std::nullopt);
#endif
}

std::vector<Json> FakePowerShell::runs() const {
    std::vector<Json> runs;
    // If the journal does not exist, the stream fails to open, the loop never runs and the result
    // is empty.
    std::ifstream in(journal_, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        // The runner's encoding line is the runner's business; callers see their own scripts.
        Json run = Json::parse(line);
        const std::string script(powershell::without_prologue(run.at("script").get<std::string>()));
        run["script"] = script;
        // The script is also the last argument, so it is replaced there too and both fields agree.
        if (!run["args"].empty()) run["args"].back() = script;
        runs.push_back(std::move(run));
    }
    return runs;
}

std::vector<std::string> FakePowerShell::scripts() const {
    std::vector<std::string> scripts;
    for (const Json& run : runs()) scripts.push_back(run.at("script").get<std::string>());
    return scripts;
}

}  // namespace korvane::testing
